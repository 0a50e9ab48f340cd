#include "sites/TextScan.h"

#include "sites/PatternChars.h"

namespace {

// Where in anchor to look first: a capital letter where there is one, else
// a letter or digit (quotes and "<" crowd a page, small letters less so).
qsizetype probeIndex(QStringView anchor)
{
    qsizetype letter = -1;
    for (qsizetype i = 0; i < anchor.size(); ++i) {
        if (anchor[i].isUpper())
            return i;
        if (letter < 0 && anchor[i].isLetterOrNumber())
            letter = i;
    }
    return letter < 0 ? 0 : letter;
}

// Whether the text at `at` reads as anchor (bounds checked by the caller).
bool sameAt(QStringView text, qsizetype at, QStringView anchor, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return text.sliced(at, anchor.size()) == anchor;
    for (qsizetype i = 0; i < anchor.size(); ++i) {
        if (!PatternChars::sameCaseless(text[at + i], anchor[i]))
            return false;
    }
    return true;
}

// No code unit of a surrogate pair: then the text is valid UTF-16 without the
// full check. Written as one pass without branches so the compiler widens it.
bool noSurrogates(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    constexpr qsizetype block = 256;
    for (qsizetype at = 0; at < n; at += block) {
        const qsizetype end = std::min(n, at + block);
        // Sixteen-bit counts keep the lanes as wide as the text's (a block cannot overflow them).
        char16_t found = 0;
        for (qsizetype i = at; i < end; ++i)
            found += char16_t((p[i] & 0xF800) == 0xD800);
        if (found)
            return false;
    }
    return true;
}

// The first c at or after from, -1 when there is none. Qt's own search costs
// a call of some length for every hit, which a walk that stops at every
// colon of a page feels; blocks are tested whole, which the compiler widens.
qsizetype findChar(QStringView text, qsizetype from, char16_t c)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    constexpr qsizetype block = 32;
    qsizetype at = std::max<qsizetype>(from, 0);
    for (; at + block <= n; at += block) {
        char16_t hits = 0;
        for (qsizetype i = 0; i < block; ++i)
            hits += char16_t(p[at + i] == c);
        if (hits)
            break;
    }
    for (; at < n; ++at) {
        if (p[at] == c)
            return at;
    }
    return -1;
}

} // namespace

TextScan::TextScan(QStringView text) : m_text(text) { }

TextScan::TextScan(QStringView text, bool searchable) : m_text(text), m_valid(searchable) { }

bool TextScan::isSearchable(QStringView text) { return noSurrogates(text) || text.isValidUtf16(); }

// The engine finds nothing in a text that is not valid UTF-16, so neither does a scan.
bool TextScan::searchable() const
{
    if (!m_valid)
        m_valid = isSearchable(m_text);
    return *m_valid;
}

// Qt's search for a text is slow next to its search for one character, so the
// anchor is found through one of its characters. When the letter case does
// not count, that is the first character, which must then have no letter case.
qsizetype TextScan::find(QStringView anchor, qsizetype from, Qt::CaseSensitivity cs) const
{
    const qsizetype n = anchor.size();
    if (n == 0)
        return from <= m_text.size() ? from : -1;
    if (cs == Qt::CaseInsensitive && (anchor.front().isLetter() || anchor.front().toCaseFolded() != anchor.front()))
        return m_text.indexOf(anchor, from, cs);
    // With its letter case a text is found by skipping ahead, which reads a
    // fraction of the page; a common probe character would stop at every turn.
    if (cs == Qt::CaseSensitive && n >= 6) {
        if (!m_matcher || m_matcherAnchor != anchor) {
            m_matcherAnchor = anchor.toString();
            m_matcher.emplace(m_matcherAnchor);
        }
        return from > m_text.size() ? -1 : m_matcher->indexIn(m_text, from);
    }
    const qsizetype probe = cs == Qt::CaseSensitive ? probeIndex(anchor) : 0;
    const QChar c = anchor[probe];
    const QChar first = anchor.front(), last = anchor.back();
    for (qsizetype at = findChar(m_text, from + probe, c.unicode()); at >= 0;
         at = findChar(m_text, at + 1, c.unicode())) {
        const qsizetype start = at - probe;
        if (start + n > m_text.size())
            return -1;
        // Cheap checks of both ends before the full comparison.
        if (cs == Qt::CaseSensitive && (m_text[start] != first || m_text[start + n - 1] != last))
            continue;
        if (sameAt(m_text, start, anchor, cs))
            return start;
    }
    return -1;
}

QList<QStringList> TextScan::all(const QString &pattern, RE::Options options) const
{
    return scan(pattern, options, nullptr, false);
}

std::optional<QStringList> TextScan::first(const QString &pattern, RE::Options options, const QString &anchor) const
{
    auto found = scan(pattern, options, &anchor, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.takeFirst();
}

QList<QStringList> TextScan::all(const QString &pattern, RE::Options options, const QString &anchor) const
{
    return scan(pattern, options, &anchor, false);
}

QList<QStringList> TextScan::scan(const QString &pattern, RE::Options options, const QString *anchor, bool once) const
{
    QList<QStringList> out;
    const QRegularExpression re(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid() || !searchable())
        return out;
    const auto checked = QRegularExpression::DontCheckSubjectStringMatchOption;
    if (!anchor || anchor->isEmpty()) {
        auto it = re.globalMatch(m_text, 0, QRegularExpression::NormalMatch, checked);
        while (it.hasNext() && !(once && !out.isEmpty()))
            out.append(RE::groups(it.next()));
        return out;
    }
    // Every match starts at an occurrence of the anchor, so trying those in
    // order finds the matches the engine's own search would, and after a
    // match the search goes on from its end, as the engine's does.
    const auto cs = options.testFlag(RE::caseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype from = 0;
    while (from <= m_text.size()) {
        const qsizetype at = find(*anchor, from, cs);
        if (at < 0)
            break;
        const auto m = re.match(m_text, at, QRegularExpression::NormalMatch,
                                checked | QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            from = at + 1;
            continue;
        }
        out.append(RE::groups(m));
        if (once)
            break;
        from = std::max(m.capturedEnd(0), at + 1);
    }
    return out;
}

QList<std::optional<QStringList>> TextScan::firsts(const QList<Search> &searches, RE::Options options,
                                                   QStringView tail) const
{
    QList<std::optional<QStringList>> out(searches.size());
    if (!searchable())
        return out;
    const auto cs = options.testFlag(RE::caseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QList<QRegularExpression> patterns(searches.size());
    QList<bool> walked(searches.size(), false);
    qsizetype open = 0; // searches of the walk still without an answer
    for (qsizetype i = 0; i < searches.size(); ++i) {
        const Search &s = searches[i];
        if (tail.isEmpty() || s.anchor.isEmpty() || !s.anchor.endsWith(tail, cs)) {
            // Not one for the walk: searched on its own.
            out[i] = first(s.pattern, options, s.anchor);
            continue;
        }
        patterns[i] = QRegularExpression(s.pattern, options | QRegularExpression::UseUnicodePropertiesOption);
        walked[i] = patterns[i].isValid();
        open += walked[i];
    }
    // The tail is found through its last character, unless letter case makes that unsafe.
    const QChar last = tail.isEmpty() ? QChar() : tail.back();
    const bool byLast = cs == Qt::CaseSensitive || (!last.isLetter() && last.toCaseFolded() == last);
    const auto nextTail = [&](qsizetype from) -> qsizetype {
        if (!byLast)
            return find(tail, from, cs);
        for (qsizetype c = findChar(m_text, from + tail.size() - 1, last.unicode()); c >= 0;
             c = findChar(m_text, c + 1, last.unicode())) {
            const qsizetype start = c + 1 - tail.size();
            if (cs == Qt::CaseSensitive ? std::equal(tail.begin(), tail.end(), m_text.begin() + start)
                                        : sameAt(m_text, start, tail, cs))
                return start;
        }
        return -1;
    };
    const auto checked = QRegularExpression::DontCheckSubjectStringMatchOption;
    for (qsizetype end = open > 0 ? nextTail(0) : -1; end >= 0 && open > 0; end = nextTail(end + 1)) {
        const qsizetype after = end + tail.size();
        for (qsizetype i = 0; i < searches.size(); ++i) {
            const QString &anchor = searches[i].anchor;
            if (!walked[i] || out[i] || anchor.size() > after)
                continue;
            // The character before the tail tells most keys apart at once.
            const qsizetype before = anchor.size() - tail.size() - 1;
            if (cs == Qt::CaseSensitive && before >= 0 && m_text[end - 1] != anchor[before])
                continue;
            if (!sameAt(m_text, after - anchor.size(), anchor, cs))
                continue;
            const auto m = patterns[i].match(m_text, after - anchor.size(), QRegularExpression::NormalMatch,
                                             checked | QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                out[i] = RE::groups(m);
                --open;
            }
        }
    }
    return out;
}

QList<TextScan::Element> TextScan::elementViews(QStringView anchor, Qt::CaseSensitivity cs,
                                                const std::function<bool(QStringView)> &isStart,
                                                QStringView close) const
{
    QList<Element> out;
    if (anchor.isEmpty())
        return out;
    qsizetype from = 0;
    qsizetype gt = -1; // the first ">" at or after the last start looked at
    while (from <= m_text.size()) {
        const qsizetype at = find(anchor, from, cs);
        if (at < 0)
            break;
        if (gt < at)
            gt = m_text.indexOf(u'>', at);
        if (gt < 0)
            break;
        if (!isStart(m_text.sliced(at, gt + 1 - at))) {
            from = gt + 1;
            continue;
        }
        const qsizetype end = close.isEmpty() ? -1 : find(close, gt + 1, cs);
        // Without a close here there is none after any later start either.
        if (end < 0)
            break;
        out.append({m_text.sliced(at, end + close.size() - at), m_text.sliced(gt + 1, end - gt - 1)});
        from = end + close.size();
    }
    if (!out.isEmpty() && !searchable())
        out.clear();
    return out;
}

QList<QStringList> TextScan::elements(const QString &anchor, Qt::CaseSensitivity cs,
                                      const std::function<bool(QStringView)> &isStart, const QString &close) const
{
    QList<QStringList> out;
    for (const Element &e : elementViews(anchor, cs, isStart, close))
        out.append({e.whole.toString(), e.body.toString()});
    return out;
}

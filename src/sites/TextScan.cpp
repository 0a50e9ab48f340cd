#include "sites/TextScan.h"

namespace {

// Where in anchor to look first: a capital letter where there is one, else
// a letter or digit (quotes and "<" crowd a page, small letters less so).
qsizetype probeIndex(const QString &anchor)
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

// The next occurrence of anchor from a position. Qt's search for a text is
// slow next to its search for one character, so the anchor is found through
// one of its characters. When the letter case does not count, that is the
// first character, which must then have no letter case.
qsizetype findAnchor(const QString &text, const QString &anchor, qsizetype from, Qt::CaseSensitivity cs)
{
    qsizetype probe = 0;
    if (cs == Qt::CaseSensitive)
        probe = probeIndex(anchor);
    else if (anchor.front().isLetter() || anchor.front().toCaseFolded() != anchor.front())
        return text.indexOf(anchor, from, cs);
    const QChar c = anchor[probe];
    const QChar first = anchor.front(), last = anchor.back();
    const qsizetype n = anchor.size();
    const QStringView view(text);
    for (qsizetype at = text.indexOf(c, from + probe); at >= 0; at = text.indexOf(c, at + 1)) {
        const qsizetype start = at - probe;
        if (start + n > text.size())
            return -1;
        // Cheap checks of both ends before the full comparison.
        if (cs == Qt::CaseSensitive && (view[start] != first || view[start + n - 1] != last))
            continue;
        if (view.sliced(start, n).compare(anchor, cs) == 0)
            return start;
    }
    return -1;
}

} // namespace

// The engine finds nothing in a text that is not valid UTF-16, so neither does a scan.
TextScan::TextScan(QString text) : m_text(std::move(text)), m_valid(m_text.isValidUtf16()) {}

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
    if (!m_valid || !re.isValid())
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
        const qsizetype at = findAnchor(m_text, *anchor, from, cs);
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

QList<QStringList> TextScan::elements(const QString &anchor, Qt::CaseSensitivity cs,
                                      const std::function<bool(QStringView)> &isStart, const QString &close) const
{
    QList<QStringList> out;
    if (!m_valid || anchor.isEmpty())
        return out;
    qsizetype from = 0;
    while (from <= m_text.size()) {
        const qsizetype at = findAnchor(m_text, anchor, from, cs);
        if (at < 0)
            break;
        const qsizetype tagEnd = m_text.indexOf(u'>', at);
        if (tagEnd < 0)
            break;
        if (!isStart(QStringView(m_text).sliced(at, tagEnd + 1 - at))) {
            from = at + 1;
            continue;
        }
        const qsizetype end = close.isEmpty() ? -1 : findAnchor(m_text, close, tagEnd + 1, cs);
        // Without a close here there is none after any later start either.
        if (end < 0)
            break;
        out.append({m_text.mid(at, end + close.size() - at), m_text.mid(tagEnd + 1, end - tagEnd - 1)});
        from = end + close.size();
    }
    return out;
}

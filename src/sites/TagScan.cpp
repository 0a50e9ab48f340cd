#include "sites/TagScan.h"

#include "sites/PatternChars.h"

#include <QVarLengthArray>

namespace {

using PatternChars::isQuote;

// Whether the text at `at` is `word` without regard to case, as the pattern
// engine compares letters (simple case folding, so "ſ" is an "s").
bool wordAt(const QString &html, qsizetype at, const QString &word)
{
    if (at < 0 || at + word.size() > html.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (!PatternChars::sameLetter(html.at(at + i), word.at(i)))
            return false;
    }
    return true;
}

// Whether "<" + name + "\b" stands at `at`.
bool tagNameAt(const QString &html, qsizetype at, const QString &name)
{
    // Most tags are told apart by their first letter: an ASCII character
    // matches a small ASCII letter only as that letter in either case.
    if (at + 1 < html.size() && !name.isEmpty() && name.at(0) >= u'a' && name.at(0) <= u'z') {
        const char16_t c = html.at(at + 1).unicode();
        if (c < 0x80 && char16_t(c | 0x20) != name.at(0).unicode())
            return false;
    }
    if (!wordAt(html, at + 1, name))
        return false;
    const qsizetype end = at + 1 + name.size();
    return end == html.size() || !PatternChars::isWordAt(html, end);
}

// The first quote at or after a position. The answers of the searches
// before it are kept: the value searches of one walk mostly ask again inside
// a stretch already read, and without this a page of unclosed quotes would be
// read to its end once for every tag.
class QuoteFinder
{
public:
    explicit QuoteFinder(const QString &html) : m_html(html) { }

    // -1 when there is none.
    qsizetype from(qsizetype at)
    {
        if (m_from < 0 || at < m_from || (m_found >= 0 && at > m_found)) {
            m_from = at;
            m_found = -1;
            for (qsizetype i = at; i < m_html.size(); ++i) {
                if (isQuote(m_html.at(i))) {
                    m_found = i;
                    break;
                }
            }
        }
        return m_found;
    }

private:
    const QString &m_html;
    qsizetype m_from = -1; // no quote in [m_from, m_found), and m_found is one (or -1: none to the end)
    qsizetype m_found = -1;
};

// The match of "[^>]*ATTR=["']([^"']+)["']" after a tag name ending at
// `from`, the tag's first ">" (or the page's end) at gt: the greedy run puts
// the attribute as far right as it can go before gt, so the candidates are
// tried from the right.
std::optional<TagScan::Match> quotedValue(const QString &html, qsizetype start, qsizetype from, qsizetype gt,
                                          const QString &attribute, QuoteFinder &quotes)
{
    const qsizetype written = attribute.size() + 1;
    for (qsizetype q = gt - written; q >= from; --q) {
        if (html.at(q + attribute.size()) != u'=' || !wordAt(html, q, attribute))
            continue;
        const qsizetype open = q + written;
        if (open >= html.size() || !isQuote(html.at(open)))
            continue;
        const qsizetype close = quotes.from(open + 1);
        if (close < 0 || close == open + 1)
            continue;
        const QStringView page(html);
        return TagScan::Match{page.sliced(start, close + 1 - start), page.sliced(open + 1, close - open - 1)};
    }
    return std::nullopt;
}

} // namespace

void TagScan::addTag(const QString &name) { m_searches.append(Search{name, QString()}); }

void TagScan::addQuotedValue(const QString &name, const QString &attribute)
{
    m_searches.append(Search{name, attribute});
}

QList<QList<QStringList>> TagScan::run(const QString &html) const
{
    const QList<QList<Match>> found = views(html);
    QList<QList<QStringList>> out;
    for (qsizetype i = 0; i < m_searches.size(); ++i) {
        QList<QStringList> copies;
        for (const Match &m : found[i]) {
            if (m_searches[i].attribute.isEmpty())
                copies.append(QStringList{m.whole.toString()});
            else
                copies.append(QStringList{m.whole.toString(), m.value.toString()});
        }
        out.append(copies);
    }
    return out;
}

QList<QList<TagScan::Match>> TagScan::views(const QString &html) const
{
    QList<QList<Match>> out(m_searches.size());
    QList<qsizetype> resume(m_searches.size(), 0);
    QuoteFinder quotes(html);
    // Most "<"s start a tag no search names, which their first letters tell
    // at once when every name starts with a small ASCII letter (see tagNameAt).
    bool byFirstLetter = true;
    QVarLengthArray<char16_t, 8> firstLetters;
    for (const Search &s : m_searches) {
        if (s.name.isEmpty() || s.name.at(0) < u'a' || s.name.at(0) > u'z')
            byFirstLetter = false;
        else
            firstLetters.append(s.name.at(0).unicode());
    }
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        if (byFirstLetter && at + 1 < html.size()) {
            const char16_t c = html.at(at + 1).unicode();
            if (c < 0x80 && !firstLetters.contains(char16_t(c | 0x20)))
                continue;
        }
        for (qsizetype i = 0; i < m_searches.size(); ++i) {
            const Search &s = m_searches[i];
            if (at < resume[i] || !tagNameAt(html, at, s.name))
                continue;
            const qsizetype afterName = at + 1 + s.name.size();
            if (s.attribute.isEmpty()) {
                // "[^>]*>" takes everything up to the first ">", line breaks included.
                const qsizetype gt = html.indexOf(u'>', afterName);
                if (gt < 0) {
                    resume[i] = html.size();
                    continue;
                }
                out[i].append(Match{QStringView(html).sliced(at, gt + 1 - at), {}});
                resume[i] = gt + 1;
                continue;
            }
            qsizetype gt = html.indexOf(u'>', afterName);
            if (gt < 0)
                gt = html.size();
            // A tag gives at most one match: a later start inside it sees only
            // candidates right of the one taken, or none when none was found.
            resume[i] = gt;
            if (auto m = quotedValue(html, at, afterName, gt, s.attribute, quotes)) {
                resume[i] = std::max(gt, at + m->whole.size());
                out[i].append(std::move(*m));
            }
        }
    }
    return out;
}

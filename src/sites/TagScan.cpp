#include "sites/TagScan.h"

#include "sites/PatternChars.h"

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
    if (!wordAt(html, at + 1, name))
        return false;
    const qsizetype end = at + 1 + name.size();
    return end == html.size() || !PatternChars::isWordAt(html, end);
}

// The match of "[^>]*ATTR=["']([^"']+)["']" after a tag name ending at
// `from`: the greedy run puts the attribute as far right as it can go before
// the first ">", so the candidates are tried from the right.
std::optional<QStringList> quotedValue(const QString &html, qsizetype start, qsizetype from,
                                       const QString &attribute)
{
    qsizetype gt = html.indexOf(u'>', from);
    if (gt < 0)
        gt = html.size();
    const QString written = attribute + u'=';
    for (qsizetype q = gt - written.size(); q >= from; --q) {
        if (html.at(q + attribute.size()) != u'=' || !wordAt(html, q, attribute))
            continue;
        const qsizetype open = q + written.size();
        if (open >= html.size() || !isQuote(html.at(open)))
            continue;
        qsizetype close = open + 1;
        while (close < html.size() && !isQuote(html.at(close)))
            ++close;
        if (close == open + 1 || close >= html.size())
            continue;
        return QStringList{html.mid(start, close + 1 - start), html.mid(open + 1, close - open - 1)};
    }
    return std::nullopt;
}

} // namespace

void TagScan::addTag(const QString &name)
{
    m_searches.append(Search{name, QString()});
}

void TagScan::addQuotedValue(const QString &name, const QString &attribute)
{
    m_searches.append(Search{name, attribute});
}

QList<QList<QStringList>> TagScan::run(const QString &html) const
{
    QList<QList<QStringList>> out(m_searches.size());
    QList<qsizetype> resume(m_searches.size(), 0);
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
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
                out[i].append(QStringList{html.mid(at, gt + 1 - at)});
                resume[i] = gt + 1;
                continue;
            }
            if (auto m = quotedValue(html, at, afterName, s.attribute)) {
                resume[i] = at + m->first().size();
                out[i].append(std::move(*m));
            }
        }
    }
    return out;
}

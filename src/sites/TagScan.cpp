#include "sites/TagScan.h"

namespace {

// Whether "<" + name + "\b" can match at `at`, as the engine matches letters
// without case (simple case folding, so "ſ" is an "s").
bool nameAt(const QString &html, qsizetype at, const QString &name)
{
    const qsizetype end = at + 1 + name.size();
    if (end > html.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (html.at(at + 1 + i).toCaseFolded() != name.at(i))
            return false;
    }
    // A surrogate may start a letter, so only a plain word character rules the boundary out.
    return end == html.size() || !(html.at(end).isLetterOrNumber() || html.at(end) == u'_');
}

// The end (exclusive) of the text that a quoted-value match starting before
// the tag's ">" can cover: the value opens before the ">" and holds no quote,
// so it closes at or before the first quote after it.
qsizetype quotedValueReach(const QString &html, qsizetype gt)
{
    for (qsizetype i = gt + 1; i < html.size(); ++i) {
        if (html.at(i) == u'"' || html.at(i) == u'\'')
            return i + 1;
    }
    return gt + 1;
}

} // namespace

void TagScan::addTag(const QString &name)
{
    m_searches.append(Search{name, std::nullopt});
}

void TagScan::addQuotedValue(const QString &name, const QString &pattern)
{
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    m_searches.append(Search{name, QRegularExpression(u"^(?:"_qs + pattern + u')', options)});
}

QList<QList<QStringList>> TagScan::run(const QString &html) const
{
    QList<QList<QStringList>> out(m_searches.size());
    QList<qsizetype> resume(m_searches.size(), 0);
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        for (qsizetype i = 0; i < m_searches.size(); ++i) {
            const Search &s = m_searches[i];
            if (at < resume[i] || !nameAt(html, at, s.name))
                continue;
            const qsizetype gt = html.indexOf(u'>', at);
            if (!s.re) {
                // "[^>]*>" takes everything up to the first ">", line breaks included.
                if (gt < 0) {
                    resume[i] = html.size();
                    continue;
                }
                out[i].append(QStringList{html.mid(at, gt + 1 - at)});
                resume[i] = gt + 1;
                continue;
            }
            if (!s.re->isValid())
                continue;
            const qsizetype reach = gt < 0 ? html.size() : quotedValueReach(html, gt);
            const auto m = s.re->match(QStringView(html).mid(at, reach - at));
            if (!m.hasMatch())
                continue;
            QStringList groups;
            for (int g = 0; g <= s.re->captureCount(); ++g)
                groups.append(m.captured(g).isNull() ? QString(u""_qs) : m.captured(g));
            out[i].append(groups);
            resume[i] = at + m.capturedEnd(0);
        }
    }
    return out;
}

#include "sites/TagAttributes.h"

#include <QRegularExpression>

namespace {

// The pattern engine's "\s" with Unicode properties: the space separators,
// the horizontal and vertical blanks (U+180E among them) and the line breaks.
bool isBlank(QChar c)
{
    return c.isSpace() || c.unicode() == 0x180E;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

TagAttributes::TagAttributes(const QString &tag) : m_tag(tag), m_folded(tag.toCaseFolded()) {}

std::optional<QString> TagAttributes::value(const QString &name) const
{
    // Positions only carry over while folding kept every character's length.
    if (m_folded.size() != m_tag.size())
        return valueByPattern(name);
    const qsizetype size = m_tag.size();
    for (qsizetype at = m_folded.indexOf(name); at >= 0; at = m_folded.indexOf(name, at + 1)) {
        if (at > 0 && !isBlank(m_tag.at(at - 1)))
            continue;
        qsizetype i = at + name.size();
        while (i < size && isBlank(m_tag.at(i)))
            ++i;
        if (i >= size || m_tag.at(i) != u'=')
            continue;
        ++i;
        while (i < size && isBlank(m_tag.at(i)))
            ++i;
        if (i >= size || !isQuote(m_tag.at(i)))
            continue;
        const qsizetype start = ++i;
        while (i < size && !isQuote(m_tag.at(i)))
            ++i;
        // The value runs to the first quote of either kind, which must close it.
        if (i < size)
            return m_tag.mid(start, i - start);
    }
    return std::nullopt;
}

std::optional<QString> TagAttributes::valueByPattern(const QString &name) const
{
    const QRegularExpression re(u"(?:^|\\s)"_qs + name + u"\\s*=\\s*[\"']([^\"']*)[\"']"_qs,
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(m_tag);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).isNull() ? u""_qs : m.captured(1);
}

#include "sites/TagAttributes.h"

#include "sites/PatternChars.h"

using PatternChars::isBlank;
using PatternChars::isQuote;

TagAttributes::TagAttributes(const QString &tag) : m_tag(tag)
{
    for (qsizetype i = 0; i < tag.size(); ++i) {
        if ((i == 0 || isBlank(tag.at(i - 1))) && !isBlank(tag.at(i)))
            m_starts.append(i);
    }
}

std::optional<QString> TagAttributes::value(const QString &name) const
{
    for (const qsizetype at : m_starts) {
        if (!nameAt(at, name))
            continue;
        if (auto v = valueAfter(at + name.size()))
            return v;
    }
    return std::nullopt;
}

bool TagAttributes::nameAt(qsizetype at, const QString &name) const
{
    if (at + name.size() > m_tag.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!PatternChars::sameLetter(m_tag.at(at + i), name.at(i)))
            return false;
    }
    return true;
}

// "\s*=\s*["']([^"']*)["']" from `at`: the value runs to the first quote of
// either kind, which must close it.
std::optional<QString> TagAttributes::valueAfter(qsizetype at) const
{
    const qsizetype size = m_tag.size();
    qsizetype i = at;
    while (i < size && isBlank(m_tag.at(i)))
        ++i;
    if (i >= size || m_tag.at(i) != u'=')
        return std::nullopt;
    ++i;
    while (i < size && isBlank(m_tag.at(i)))
        ++i;
    if (i >= size || !isQuote(m_tag.at(i)))
        return std::nullopt;
    const qsizetype start = ++i;
    while (i < size && !isQuote(m_tag.at(i)))
        ++i;
    if (i >= size)
        return std::nullopt;
    return m_tag.mid(start, i - start);
}

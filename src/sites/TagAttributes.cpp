#include "sites/TagAttributes.h"

#include "sites/PatternChars.h"

using PatternChars::isBlank;
using PatternChars::isQuote;

TagAttributes::TagAttributes(QStringView tag) : m_tag(tag)
{
    qsizetype previous = -1;
    for (qsizetype eq = tag.indexOf(u'='); eq >= 0; previous = eq, eq = tag.indexOf(u'=', eq + 1)) {
        // A name holds no "=", so neither walk back needs to pass the previous one.
        qsizetype end = eq;
        while (end > previous + 1 && isBlank(tag[end - 1]))
            --end;
        qsizetype start = end;
        while (start > previous + 1 && !isBlank(tag[start - 1]))
            --start;
        if (start == end || (start == previous + 1 && previous >= 0))
            continue;
        m_words.append(Word{start, end});
    }
}

std::optional<QString> TagAttributes::value(QStringView name) const
{
    if (const auto v = view(name))
        return v->toString();
    return std::nullopt;
}

std::optional<QStringView> TagAttributes::view(QStringView name) const
{
    for (const Word &w : m_words) {
        if (w.end - w.start != name.size() || !nameAt(w.start, name))
            continue;
        if (auto v = valueAfter(w.end))
            return v;
    }
    return std::nullopt;
}

bool TagAttributes::nameAt(qsizetype at, QStringView name) const
{
    if (at + name.size() > m_tag.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!PatternChars::sameLetter(m_tag[at + i], name[i]))
            return false;
    }
    return true;
}

// "\s*=\s*["']([^"']*)["']" from `at`: the value runs to the first quote of
// either kind, which must close it.
std::optional<QStringView> TagAttributes::valueAfter(qsizetype at) const
{
    const qsizetype size = m_tag.size();
    qsizetype i = at;
    while (i < size && isBlank(m_tag[i]))
        ++i;
    if (i >= size || m_tag[i] != u'=')
        return std::nullopt;
    ++i;
    while (i < size && isBlank(m_tag[i]))
        ++i;
    if (i >= size || !isQuote(m_tag[i]))
        return std::nullopt;
    const qsizetype start = ++i;
    while (i < size && !isQuote(m_tag[i]))
        ++i;
    if (i >= size)
        return std::nullopt;
    return m_tag.sliced(start, i - start);
}

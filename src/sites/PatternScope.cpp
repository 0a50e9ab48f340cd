#include "sites/PatternScope.h"

const QRegularExpression *PatternScope::compiled(const QString &pattern, RE::Options options)
{
    // The options are part of the key: the same text may be run both ways.
    const std::pair<QString, int> key{pattern, options.toInt()};
    auto it = m_compiled.find(key);
    if (it == m_compiled.end())
        it = m_compiled.insert(key,
                               QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption));
    return it->isValid() ? &*it : nullptr;
}

std::optional<QStringList> PatternScope::first(const QString &pattern, const QString &text, RE::Options options)
{
    const auto *re = compiled(pattern, options);
    if (!re)
        return std::nullopt;
    const auto m = re->match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return RE::groups(m);
}

QString PatternScope::removeAll(const QString &pattern, const QString &text, RE::Options options)
{
    const auto *re = compiled(pattern, options);
    if (!re)
        return text;
    QString out = text;
    out.remove(*re);
    return out;
}

/*
 * Finds and replaces request headers by name in a linear pass, since the map's own key comparison
 * is case-sensitive.
 */
#include "resolver/HeaderMap.h"

#include <algorithm>

bool Headers::sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool Headers::has(const HeaderMap &headers, QStringView name)
{
    return std::any_of(headers.keyBegin(), headers.keyEnd(), [&](const QString &key) { return sameName(key, name); });
}

void Headers::set(HeaderMap &headers, const QString &name, const QString &value)
{
    // With insert alone, "cookie" and "Cookie" would both stay.
    headers.removeIf([&](const auto &entry) { return sameName(entry.key(), name); });
    headers.insert(name, value);
}

#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

// Request headers by name; the order they were set in does not count.
using HeaderMap = QMap<QString, QString>;

// Header names ignore letter case, so a map may hold one name in several cases.
namespace Headers {

bool sameName(QStringView a, QStringView b);
// Whether the map holds the name in any letter case.
bool has(const HeaderMap &headers, QStringView name);
// Sets a header, replacing one of the same name in any letter case.
void set(HeaderMap &headers, const QString &name, const QString &value);

} // namespace Headers

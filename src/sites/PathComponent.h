#pragma once

#include <QString>

namespace SiteLogic {

// The last component of an address path; trailing "/" are ignored, and the
// root path "/" is its own last component.
QString lastPathComponent(const QString &path);

} // namespace SiteLogic

#pragma once

#include <QString>

namespace SiteLogic {

// The token X's post-embed endpoint expects: id / 1e15 * pi in base 36, with
// every "0" and "." removed; "a" when nothing usable is left.
QString xSyndicationToken(const QString &id);

} // namespace SiteLogic

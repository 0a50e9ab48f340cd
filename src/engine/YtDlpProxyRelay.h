#pragma once

#include <QtGlobal>

#include <optional>

// Moves bytes between a proxy client and its site until the site has
// answered and closed, either side fails, or nothing moves for `idleMs`
// (also when one side stops reading: a stalled reader is dropped, not waited
// for). Both sockets are made non-blocking.
namespace YtDlpProxyRelay {

// `clientBytes`: how many more bytes of the client go to the site; none means
// all of them (a tunnel). Bytes past that (a second request on a plain-http
// connection) are never passed on.
void run(int client, int upstream, std::optional<qint64> clientBytes, int idleMs);

} // namespace YtDlpProxyRelay

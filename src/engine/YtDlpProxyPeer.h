#pragma once

#include <sys/types.h>

#include <optional>

// Who opened a loopback connection: the owner of the client's socket, asked
// of the kernel's socket table (sock_diag). Linux only.
namespace YtDlpProxyPeer {

// The user id owning the other end of the accepted connection `fd`; none
// when the kernel does not say.
std::optional<uid_t> owner(int fd);

} // namespace YtDlpProxyPeer

/*
 * Binds one non-blocking IPv6 socket to a port the kernel picks, then counts connections by
 * draining its accept queue on demand.
 */
#include "support/ConnectionCounter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

ConnectionCounter::ConnectionCounter()
{
    m_listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // With IPV6_V6ONLY off, IPv4 clients reach this socket too, as mapped addresses.
    const int off = 0;
    ::setsockopt(m_listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 128) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("connection counter cannot listen");
    // The address was bound with port 0, so the real port is known only after getsockname() fills
    // it in.
    m_port = ntohs(address.sin6_port);
}

ConnectionCounter::~ConnectionCounter() { ::close(m_listener); }

int ConnectionCounter::connections()
{
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // An empty queue makes accept4() fail at once instead of blocking, which ends the loop.
        if (client < 0)
            return m_count;
        ++m_count;
        ::close(client);
    }
}

#pragma once

#include <QtGlobal>

// A listener on every local address (IPv4 and IPv6, loopback included) that
// never accepts: the kernel completes connections into its queue, and
// connections() counts them, so a test can prove that none ever reached it.
// It starts no thread, so tests that start programs do not fork a
// multi-threaded process.
class ConnectionCounter
{
public:
    ConnectionCounter();
    ~ConnectionCounter();
    ConnectionCounter(const ConnectionCounter &) = delete;
    ConnectionCounter &operator=(const ConnectionCounter &) = delete;

    quint16 port() const { return m_port; }
    // Takes the connections completed so far off the queue and counts them, with the earlier ones.
    int connections();

private:
    int m_listener = -1;
    quint16 m_port = 0;
    int m_count = 0;
};

#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// A listener on every local address (IPv4 and IPv6, loopback included) that
// accepts and counts connections and answers nothing, so a test can prove
// that no connection ever reached it.
class ConnectionCounter
{
public:
    ConnectionCounter();
    ~ConnectionCounter();
    ConnectionCounter(const ConnectionCounter &) = delete;
    ConnectionCounter &operator=(const ConnectionCounter &) = delete;

    quint16 port() const { return m_port; }
    int connections() const { return m_count.load(); }

private:
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<int> m_count = 0;
    std::thread m_thread;
};

// The proxy's relay between two real loopback TCP connections: a side that
// stops reading is dropped under the idle limit, and a plain request's
// client sends no more than its request.
#include "engine/YtDlpProxyRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace {

// Both ends of one loopback TCP connection.
std::pair<int, int> tcpPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int one = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(one, reinterpret_cast<sockaddr *>(&address), length);
    const int other = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    return {one, other};
}

// Exactly `size` bytes from `fd`, fewer only when it ends first.
std::string receive(int fd, size_t size)
{
    std::string out;
    char buffer[65536];
    for (ssize_t got;
         out.size() < size && (got = ::recv(fd, buffer, std::min(sizeof buffer, size - out.size()), 0)) > 0;)
        out.append(buffer, size_t(got));
    return out;
}

// A client that stops reading while the site keeps sending is dropped, also
// while the client itself keeps sending a little (its traffic does not keep
// the stalled direction alive).
TEST(YtDlpProxyRelay, AStalledReaderIsDropped)
{
    for (const bool clientTalks : {false, true}) {
        const auto [client, clientEnd] = tcpPair();
        const auto [upstreamEnd, upstream] = tcpPair();
        std::atomic<bool> stop = false;
        std::thread site([fd = upstream, &stop] {
            const std::string chunk(64 * 1024, 'd');
            while (!stop && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
            }
        });
        std::thread talker([fd = client, &stop, clientTalks] {
            while (clientTalks && !stop && ::send(fd, "k", 1, MSG_NOSIGNAL) == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        auto relay = std::async(std::launch::async, [clientEnd = clientEnd, upstreamEnd = upstreamEnd] {
            YtDlpProxyRelay::run(clientEnd, upstreamEnd, std::nullopt, 300);
        });
        // Far beyond the idle limit; a relay blocked on the full client never returns.
        EXPECT_EQ(relay.wait_for(std::chrono::seconds(30)), std::future_status::ready) << clientTalks;
        stop = true;
        // Ends the site's blocked send and the talker, and a relay that never returned.
        ::shutdown(upstreamEnd, SHUT_RDWR);
        ::shutdown(clientEnd, SHUT_RDWR);
        ::shutdown(upstream, SHUT_RDWR);
        ::shutdown(client, SHUT_RDWR);
        site.join();
        talker.join();
        relay.wait();
        for (const int fd : {client, clientEnd, upstreamEnd, upstream})
            ::close(fd);
    }
}

// Only the request's own bytes reach the site; what the client sends after
// them stays behind, and the site's whole answer reaches the client.
TEST(YtDlpProxyRelay, TheClientSendsNoMoreThanItsRequest)
{
    const auto [client, clientEnd] = tcpPair();
    const auto [upstreamEnd, upstream] = tcpPair();
    const std::string sent = "hello"
                             "GET /second HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(client, sent.data(), sent.size(), MSG_NOSIGNAL), ssize_t(sent.size()));
    auto relay = std::async(std::launch::async, [clientEnd = clientEnd, upstreamEnd = upstreamEnd] {
        YtDlpProxyRelay::run(clientEnd, upstreamEnd, 5, 10'000);
    });
    EXPECT_EQ(receive(upstream, 5), "hello");
    const std::string answer(300 * 1024, 'a');
    ASSERT_EQ(::send(upstream, answer.data(), answer.size(), MSG_NOSIGNAL), ssize_t(answer.size()));
    ::shutdown(upstream, SHUT_WR);
    EXPECT_EQ(receive(client, answer.size()), answer);
    EXPECT_EQ(relay.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The relay is over: nothing more of the client's ever reached the site.
    char extra;
    EXPECT_EQ(::recv(upstream, &extra, 1, MSG_DONTWAIT), -1);
    for (const int fd : {client, clientEnd, upstreamEnd, upstream})
        ::close(fd);
}

} // namespace

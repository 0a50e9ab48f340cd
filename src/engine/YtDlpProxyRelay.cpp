#include "engine/YtDlpProxyRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The site's answers move through a pipe of the largest size an ordinary
// user may ask for: with the default 64 KB one, every 64 KB of a download
// cost a wakeup, two splices and an acknowledgement round, which more than
// doubled the relay's CPU.
constexpr int downloadPipeBytes = 1024 * 1024;
// The buffer of the copying fallback, when no pipe could be made.
constexpr size_t copyChunk = 64 * 1024;

void makeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// One direction of the relay: bytes read from `from` wait here (in a pipe,
// so a large download is not copied through this process, else in a buffer)
// until `to` takes them.
class Direction
{
public:
    Direction(int from, int to, int pipeBytes, std::optional<qint64> limit) : m_from(from), m_to(to), m_limit(limit)
    {
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
            m_buffer.resize(copyChunk);
        } else if (pipeBytes > 0) {
            // A size the kernel refuses leaves the pipe at its default.
            ::fcntl(m_pipe[1], F_SETPIPE_SZ, pipeBytes);
        }
        if (m_limit && *m_limit <= 0)
            m_reading = false;
    }
    ~Direction()
    {
        for (const int end : m_pipe) {
            if (end >= 0)
                ::close(end);
        }
    }
    Direction(const Direction &) = delete;
    Direction &operator=(const Direction &) = delete;

    int from() const { return m_from; }
    int to() const { return m_to; }
    bool pending() const { return m_pending > 0; }
    bool reading() const { return m_reading; }
    // Nothing left to read and nothing waiting.
    bool done() const { return !m_reading && m_pending == 0; }

    // Takes what `from` has ready; false when it failed.
    bool fill()
    {
        if (!m_reading || m_pending > 0)
            return true;
        size_t want = m_pipe[0] >= 0 ? size_t(downloadPipeBytes) : m_buffer.size();
        if (m_limit)
            want = size_t(std::min<qint64>(qint64(want), *m_limit));
        ssize_t got;
        if (m_pipe[0] >= 0) {
            got = ::splice(m_from, nullptr, m_pipe[1], nullptr, want, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        } else {
            got = ::recv(m_from, m_buffer.data(), want, MSG_DONTWAIT);
            m_offset = 0;
        }
        if (got < 0)
            return wouldBlock();
        if (got == 0) {
            m_reading = false;
            m_ended = true;
            return true;
        }
        m_pending = got;
        if (m_limit) {
            *m_limit -= got;
            if (*m_limit <= 0)
                m_reading = false;
        }
        return true;
    }

    // Hands waiting bytes to `to` as far as it takes them; false when it failed.
    bool flush()
    {
        while (m_pending > 0) {
            ssize_t put;
            if (m_pipe[0] >= 0)
                put = ::splice(m_pipe[0], nullptr, m_to, nullptr, size_t(m_pending), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            else
                put = ::send(m_to, m_buffer.data() + m_offset, size_t(m_pending), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0)
                return wouldBlock();
            if (put == 0)
                return false;
            m_pending -= put;
            m_offset += put;
            m_moved = Clock::now();
        }
        if (m_ended && !m_shut) {
            ::shutdown(m_to, SHUT_WR);
            m_shut = true;
        }
        return true;
    }

    // Since when the waiting bytes have not moved; only meaningful while pending.
    Clock::time_point lastMove() const { return m_moved; }
    void markWaiting()
    {
        if (m_pending > 0 && !m_waiting) {
            m_moved = Clock::now();
            m_waiting = true;
        }
        if (m_pending == 0)
            m_waiting = false;
    }

private:
    int m_from;
    int m_to;
    int m_pipe[2] = {-1, -1};
    std::vector<char> m_buffer;
    ssize_t m_offset = 0;
    ssize_t m_pending = 0;
    std::optional<qint64> m_limit;
    bool m_reading = true;
    bool m_ended = false;
    bool m_shut = false;
    bool m_waiting = false;
    Clock::time_point m_moved = Clock::now();
};

} // namespace

void YtDlpProxyRelay::run(int client, int upstream, std::optional<qint64> clientBytes, int idleMs)
{
    // A write to a peer that has gone answers EPIPE here instead of raising
    // SIGPIPE for the whole application (splice has no MSG_NOSIGNAL).
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    makeNonBlocking(client);
    makeNonBlocking(upstream);
    // What the client sends (requests, TLS handshakes) is small.
    Direction up(client, upstream, 0, clientBytes);
    Direction down(upstream, client, downloadPipeBytes, std::nullopt);
    Direction *const both[2] = {&up, &down};
    const auto idle = std::chrono::milliseconds(idleMs);
    auto lastActivity = Clock::now();

    // Once the site has answered and closed and the client has it all, nothing more is owed.
    while (!down.done()) {
        short events[2] = {0, 0}; // client, upstream
        for (Direction *d : both) {
            short &of = events[d->from() == client ? 0 : 1];
            short &to = events[d->to() == client ? 0 : 1];
            if (d->pending())
                to |= POLLOUT;
            else if (d->reading())
                of |= POLLIN;
        }
        // Both directions waiting on the other side only: the earliest stall decides.
        auto deadline = lastActivity + idle;
        for (Direction *d : both) {
            d->markWaiting();
            if (d->pending())
                deadline = std::min(deadline, d->lastMove() + idle);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        // A side asked for nothing is left out, so its hang-up cannot wake the loop in vain.
        pollfd fds[2] = {{events[0] ? client : -1, events[0], 0}, {events[1] ? upstream : -1, events[1], 0}};
        const int ready = ::poll(fds, 2, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (ready == 0)
            continue; // the deadline is checked at the top
        for (Direction *d : both) {
            const short fromEvents = fds[d->from() == client ? 0 : 1].revents;
            const short toEvents = fds[d->to() == client ? 0 : 1].revents;
            // revents of one descriptor serve both directions; each takes only what it asked for.
            if (d->pending() && (toEvents & (POLLOUT | POLLERR | POLLHUP))) {
                if (!d->flush())
                    return;
                lastActivity = Clock::now();
            } else if (!d->pending() && d->reading() && (fromEvents & (POLLIN | POLLERR | POLLHUP))) {
                if (!d->fill() || !d->flush())
                    return;
                lastActivity = Clock::now();
            }
        }
    }
}

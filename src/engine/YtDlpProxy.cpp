#include "engine/YtDlpProxy.h"

#include "resolver/CurlSession.h"
#include "sites/SiteLogic.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxHeadBytes = 64 * 1024;
constexpr int headWaitMs = 30'000;
constexpr int connectWaitMs = 20'000;
// A tunnel with no traffic either way for this long is dropped.
constexpr int idleMs = 300'000;

// Closes its descriptor when it goes out of scope.
struct Socket
{
    int fd = -1;
    explicit Socket(int fd) : fd(fd) { }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
};

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

bool sendAll(int fd, const QByteArray &bytes) { return sendAll(fd, bytes.constData(), bytes.size()); }

void refuse(int fd, const char *status)
{
    sendAll(fd, QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// The request head up to its blank line, and whatever came after it.
std::optional<std::pair<QByteArray, QByteArray>> readHead(int fd)
{
    QByteArray data;
    char buffer[8192];
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0)
            return std::pair{data.left(end + 4), data.mid(end + 4)};
        if (data.size() > maxHeadBytes)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, headWaitMs) <= 0)
            return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        data.append(buffer, got);
    }
}

// A connection to the checked endpoint, or -1.
int connectTo(const CurlSession::Endpoint &endpoint)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    const QByteArray text = endpoint.address.toLatin1();
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(endpoint.port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(endpoint.port);
        length = sizeof *v6;
    } else {
        return -1;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (errno != EINPROGRESS || ::poll(&p, 1, connectWaitMs) <= 0
            || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A pipe for moving bytes between two sockets inside the kernel.
struct Pipe
{
    int fd[2] = {-1, -1};
    // A size the kernel refuses (above fs.pipe-max-size, or past the user's
    // pipe allowance) leaves the pipe at its default.
    explicit Pipe(int bytes)
    {
        if (::pipe2(fd, O_CLOEXEC) != 0)
            fd[0] = fd[1] = -1;
        else if (bytes > 0)
            ::fcntl(fd[1], F_SETPIPE_SZ, bytes);
    }
    ~Pipe()
    {
        for (const int end : fd) {
            if (end >= 0)
                ::close(end);
        }
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    bool valid() const { return fd[0] >= 0; }
};

// The site's answers move through a pipe of the largest size an ordinary
// user may ask for: with the default 64 KB one, every 64 KB of a download
// cost a wakeup, two splices and an acknowledgement round, which more than
// doubled the relay's CPU.
constexpr int downloadPipeBytes = 1024 * 1024;
// What one splice asks for; the pipe's free room bounds what it moves.
constexpr size_t spliceChunk = downloadPipeBytes;
// The buffer of the copying fallback, when no pipe could be made.
constexpr size_t copyChunk = 64 * 1024;

// Moves what `from` has ready to `to`: through the pipe when there is one, so
// that a large download is not copied through this process twice, else
// through a buffer. Answers the bytes moved, 0 at the end of `from`, -1 when
// either side failed; EAGAIN and EINTR count as nothing moved yet.
ssize_t forward(int from, int to, const Pipe &pipe)
{
    if (!pipe.valid()) {
        char buffer[copyChunk];
        const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        if (got < 0)
            return (errno == EINTR || errno == EAGAIN) ? 1 : -1;
        if (got > 0 && !sendAll(to, buffer, got))
            return -1;
        return got;
    }
    const ssize_t got = ::splice(from, nullptr, pipe.fd[1], nullptr, spliceChunk, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (got < 0)
        return (errno == EINTR || errno == EAGAIN) ? 1 : -1;
    for (ssize_t left = got; left > 0;) {
        const ssize_t put = ::splice(pipe.fd[0], nullptr, to, nullptr, size_t(left), SPLICE_F_MOVE);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        left -= put;
    }
    return got;
}

// Copies bytes both ways until both sides have finished sending or one fails.
void relay(int client, int upstream)
{
    // A write to a peer that has gone answers EPIPE here instead of raising
    // SIGPIPE for the whole application (splice has no MSG_NOSIGNAL).
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // What the client sends (requests, TLS handshakes) is small.
    const Pipe up(0), down(downloadPipeBytes);
    bool clientOpen = true, upstreamOpen = true;
    while (clientOpen || upstreamOpen) {
        pollfd fds[2] = {{client, short(clientOpen ? POLLIN : 0), 0}, {upstream, short(upstreamOpen ? POLLIN : 0), 0}};
        const int ready = ::poll(fds, 2, idleMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int from = i == 0 ? client : upstream;
            const int to = i == 0 ? upstream : client;
            const ssize_t moved = forward(from, to, i == 0 ? up : down);
            if (moved < 0)
                return;
            if (moved == 0) {
                ::shutdown(to, SHUT_WR);
                (i == 0 ? clientOpen : upstreamOpen) = false;
                // Once the site has answered and closed, nothing more is owed.
                if (i == 1)
                    return;
            }
        }
    }
}

// The host and port of a CONNECT target ("name:443", "[v6]:443").
std::optional<std::pair<QString, quint16>> tunnelTarget(const QByteArray &target)
{
    const qsizetype colon = target.lastIndexOf(':');
    if (colon <= 0)
        return std::nullopt;
    QByteArray host = target.left(colon);
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const quint16 port = target.mid(colon + 1).toUShort(&ok);
    if (!ok || port == 0 || host.isEmpty())
        return std::nullopt;
    return std::pair{QString::fromLatin1(host).toLower(), port};
}

// The public endpoint of a host after the text test of its address. The
// loopback address skips the text test only to meet the endpoint's own test,
// which refuses it unless a test allows its fixture's port.
std::optional<CurlSession::Endpoint> checked(const QString &address, const QString &host, quint16 port)
{
    if (host != u"127.0.0.1"_s && !SiteLogic::isPublicHTTPURL(address))
        return std::nullopt;
    return CurlSession::publicEndpoint(host, port);
}

// The connection to a checked target, or -1 once the client has been told why
// not: refused (no checked address) or unreachable.
int openUpstream(int client, const std::optional<CurlSession::Endpoint> &endpoint)
{
    if (!endpoint) {
        refuse(client, "403 Forbidden");
        return -1;
    }
    const int fd = connectTo(*endpoint);
    if (fd < 0)
        refuse(client, "502 Bad Gateway");
    return fd;
}

// The head of a plain-http request as the site gets it: origin-form target,
// no proxy or login headers, one request per connection.
QByteArray originHead(const QList<QByteArray> &lines, const QByteArray &method, const QUrl &url)
{
    QByteArray head = method + ' ' + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (url.path().isEmpty())
        head.insert(method.size() + 1, '/');
    head += " HTTP/1.1\r\n";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray name = lines[i].left(lines[i].indexOf(':')).trimmed().toLower();
        if (name.isEmpty() || name.startsWith("proxy-") || name == "authorization" || name == "connection"
            || name == "keep-alive")
            continue;
        head += lines[i] + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

void serve(int clientFd)
{
    const Socket client(clientFd);
    const auto head = readHead(client.fd);
    if (!head)
        return;
    const QList<QByteArray> lines = head->first.left(head->first.size() - 4).split('\n');
    QList<QByteArray> cleaned;
    for (const QByteArray &line : lines)
        cleaned << (line.endsWith('\r') ? line.chopped(1) : line);
    const QList<QByteArray> request = cleaned.value(0).split(' ');
    if (request.size() != 3) {
        refuse(client.fd, "400 Bad Request");
        return;
    }
    const QByteArray &method = request[0];

    if (method == "CONNECT") {
        const auto target = tunnelTarget(request[1]);
        const auto endpoint = target
            ? checked(u"https://"_s + QString::fromLatin1(request[1]) + u'/', target->first, target->second)
            : std::nullopt;
        const Socket upstream(openUpstream(client.fd, endpoint));
        if (upstream.fd < 0)
            return;
        if (!sendAll(client.fd, QByteArray("HTTP/1.1 200 Connection established\r\n\r\n"))
            || (!head->second.isEmpty() && !sendAll(upstream.fd, head->second)))
            return;
        relay(client.fd, upstream.fd);
        return;
    }

    const QString address = QString::fromLatin1(request[1]);
    const QUrl url(address, QUrl::StrictMode);
    const auto endpoint = url.isValid() && url.scheme() == u"http"_s
        ? checked(address, url.host().toLower(), quint16(url.port(80)))
        : std::nullopt;
    const Socket upstream(openUpstream(client.fd, endpoint));
    if (upstream.fd < 0)
        return;
    if (!sendAll(upstream.fd, originHead(cleaned, method, url)) || !sendAll(upstream.fd, head->second))
        return;
    relay(client.fd, upstream.fd);
}

struct Listener
{
    int fd = -1;
    QString url;
};

Listener start()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 128) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return {};
    }
    std::thread([fd] {
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                std::thread(serve, client).detach();
            else if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            else if (errno != EINTR && errno != ECONNABORTED)
                return;
        }
    }).detach();
    return {fd, u"http://127.0.0.1:"_s + QString::number(ntohs(address.sin_port))};
}

} // namespace

QString YtDlpProxy::url()
{
    static std::once_flag once;
    static Listener listener;
    std::call_once(once, [] { listener = start(); });
    return listener.url;
}

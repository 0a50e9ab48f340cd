#include "engine/YtDlpProxy.h"

#include "engine/YtDlpProxyHead.h"
#include "engine/YtDlpProxyPeer.h"
#include "engine/YtDlpProxyRelay.h"
#include "resolver/CurlSession.h"
#include "sites/SiteLogic.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int connectWaitMs = 20'000;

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

// Sends the whole text, waiting for room at most `waitMs` at a time.
bool sendAll(int fd, const QByteArray &bytes, int waitMs = 30'000)
{
    const char *data = bytes.constData();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (waitMs > 0 && ::poll(&p, 1, waitMs) > 0)
                continue;
            return false;
        }
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

QByteArray answer(const QByteArray &status, const QByteArray &fields = {})
{
    return "HTTP/1.1 " + status + "\r\n" + fields + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// Sent without waiting: the answer to a connection that gets nothing else.
void refuseNow(int fd, const QByteArray &status, const QByteArray &fields = {})
{
    sendAll(fd, answer(status, fields), 0);
}

const QByteArray notAuthorized = "407 Proxy Authentication Required";
const QByteArray challenge = "Proxy-Authenticate: Basic realm=\"yt-dlp\"\r\n";

// "vandrel:<secret>", made once per process.
const QByteArray &credentials()
{
    static const QByteArray value = [] {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        return "vandrel:" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    }();
    return value;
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
    return fd;
}

// Where a target may be reached, after the text test of its address. The
// loopback address skips the text test only to meet the endpoint's own test,
// which refuses it unless a test allows its fixture's port.
struct Checked
{
    std::optional<CurlSession::Endpoint> endpoint;
    bool refused = false; // the address is not allowed (else: not found)
};

Checked check(const QString &address, const QString &host, quint16 port)
{
    if (host != u"127.0.0.1"_s && !SiteLogic::isPublicHTTPURL(address))
        return {std::nullopt, true};
    Checked result;
    result.endpoint = CurlSession::publicEndpoint(host, port, &result.refused);
    return result;
}

// The connection to a checked target, or -1 once the client has been told why
// not: refused (the address is not allowed) or unreachable (no such name, or
// no connection).
int openUpstream(int client, const Checked &target)
{
    if (!target.endpoint) {
        refuseNow(client,
                  target.refused ? QByteArray("403 ") + YtDlpProxy::refusedReason
                                 : QByteArray("502 ") + YtDlpProxy::unreachableReason);
        return -1;
    }
    const int fd = connectTo(*target.endpoint);
    if (fd < 0)
        refuseNow(client, QByteArray("502 ") + YtDlpProxy::unreachableReason);
    return fd;
}

void serve(int clientFd)
{
    const Socket client(clientFd);
    YtDlpProxyHead::Head head;
    const auto reading = YtDlpProxyHead::read(
        client.fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(YtDlpProxy::headWaitMs), head);
    if (reading == YtDlpProxyHead::Reading::ended)
        return;
    if (reading != YtDlpProxyHead::Reading::complete) {
        refuseNow(client.fd, "400 Bad Request");
        return;
    }
    // Before anything is looked up or opened.
    if (!YtDlpProxyHead::authorized(YtDlpProxyHead::field(head, "Proxy-Authorization"), credentials())) {
        refuseNow(client.fd, notAuthorized, challenge);
        return;
    }

    if (head.method == "CONNECT") {
        const auto target = YtDlpProxyHead::tunnelTarget(head.target);
        const Checked checked = target
            ? check(u"https://"_s + (target->first.contains(u':') ? u'[' + target->first + u']' : target->first) + u':'
                        + QString::number(target->second) + u'/',
                    target->first, target->second)
            : Checked{std::nullopt, true};
        const Socket upstream(openUpstream(client.fd, checked));
        if (upstream.fd < 0)
            return;
        if (!sendAll(client.fd, QByteArray("HTTP/1.1 200 Connection established\r\n\r\n"))
            || (!head.rest.isEmpty() && !sendAll(upstream.fd, head.rest)))
            return;
        YtDlpProxyRelay::run(client.fd, upstream.fd, std::nullopt, YtDlpProxy::idleMs);
        return;
    }

    const auto url = YtDlpProxyHead::plainTarget(head.target);
    const auto body = YtDlpProxyHead::bodyLength(head);
    if (url && !body) {
        refuseNow(client.fd, "400 Bad Request");
        return;
    }
    const QString host = url ? YtDlpProxyHead::asciiHost(*url) : QString();
    const Checked checked = url ? check(QString::fromLatin1(url->toEncoded()), host, quint16(url->port(80)))
                                : Checked{std::nullopt, true};
    const Socket upstream(openUpstream(client.fd, checked));
    if (upstream.fd < 0)
        return;
    // One request per connection: the body it announced and nothing after it.
    const QByteArray early = head.rest.left(qsizetype(*body));
    if (!sendAll(upstream.fd, YtDlpProxyHead::originHead(head, *url) + early))
        return;
    YtDlpProxyRelay::run(client.fd, upstream.fd, *body - early.size(), YtDlpProxy::idleMs);
}

std::atomic<int> openConnections = 0;

// Counts one connection from its acceptance until its thread has closed it.
void serveCounted(int client)
{
    serve(client);
    --openConnections;
}

void admit(int client)
{
    // Another account's connection gets nothing but the refusal.
    if (const auto owner = YtDlpProxyPeer::owner(client); owner && *owner != ::geteuid()) {
        refuseNow(client, notAuthorized, challenge);
        ::close(client);
        return;
    }
    if (++openConnections > YtDlpProxy::maxConnections) {
        --openConnections;
        refuseNow(client, QByteArray("503 ") + YtDlpProxy::unreachableReason);
        ::close(client);
        return;
    }
    try {
        std::thread(serveCounted, client).detach();
    } catch (const std::system_error &) {
        // No thread to be had (a process limit): this connection is refused, the proxy goes on.
        --openConnections;
        refuseNow(client, QByteArray("503 ") + YtDlpProxy::unreachableReason);
        ::close(client);
    }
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
    try {
        std::thread([fd] {
            for (;;) {
                const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    admit(client);
                else if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                else if (errno != EINTR && errno != ECONNABORTED)
                    return;
            }
        }).detach();
    } catch (const std::system_error &) {
        ::close(fd);
        return {};
    }
    return {fd,
            u"http://"_s + QString::fromLatin1(credentials()) + u"@127.0.0.1:"_s
                + QString::number(ntohs(address.sin_port))};
}

} // namespace

QString YtDlpProxy::url()
{
    static std::once_flag once;
    static Listener listener;
    std::call_once(once, [] { listener = start(); });
    return listener.url;
}

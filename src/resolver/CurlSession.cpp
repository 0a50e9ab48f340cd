#include "resolver/CurlSession.h"

#include "resolver/OpenSSLTrust.h"

#include "settings/Copy.h"
#include "sites/ExtractFailure.h"
#include "sites/SiteLogic.h"

#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace CurlSession {

namespace {

QMutex overridesLock; // guards overridesValue only
std::optional<TestOverrides> overridesValue;

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

// An empty input gives a null list, which perform reads as an option to leave unset. libcurl
// copies each string, so the temporary UTF-8 buffers need not outlive the loop.
Slist makeList(const QStringList &items)
{
    curl_slist *list = nullptr;
    for (const QString &item : items)
        list = curl_slist_append(list, item.toUtf8().constData());
    return Slist(list);
}

// "Name: value" lines; an empty value is sent as "Name;" so libcurl keeps it.
Slist headerLines(const HeaderMap &headers, bool withCredentials)
{
    QStringList lines;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const bool credential = Headers::sameName(it.key(), u"Cookie") || Headers::sameName(it.key(), u"Authorization");
        if (credential && !withCredentials)
            continue;
        // A line that ended right after the colon would instead tell libcurl to remove its own
        // header of that name.
        lines << (it.value().isEmpty() ? it.key() + u';' : it.key() + u": "_s + it.value());
    }
    return makeList(lines);
}

// The text form the public-address rule reads: IPv4-mapped IPv6 addresses
// are written as the IPv4 address they stand for.
std::optional<QString> addressText(const sockaddr *addr, quint16 *port)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (addr->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(addr);
        *port = ntohs(v4->sin_port);
        if (!inet_ntop(AF_INET, &v4->sin_addr, buffer, sizeof buffer))
            return std::nullopt;
        return QString::fromLatin1(buffer);
    }
    if (addr->sa_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(addr);
        *port = ntohs(v6->sin6_port);
        if (IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr))
            return std::nullopt;
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            if (!inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], buffer, sizeof buffer))
                return std::nullopt;
        } else if (!inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer)) {
            return std::nullopt;
        }
        return QString::fromLatin1(buffer).toLower();
    }
    return std::nullopt;
}

// False for a URL that does not parse, so perform withholds credentials in that case too.
bool isHTTPS(const QString &url)
{
    const auto parsed = SiteLogic::parseURL(url);
    return parsed && parsed->scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
}

// Other 3xx codes, such as 304, count as final answers.
bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one hop, shared with libcurl's callbacks on the calling thread.
struct Hop
{
    const Request *request = nullptr;
    CURL *handle = nullptr;
    const std::optional<TestOverrides> *overrides = nullptr;
    HeaderMap headers;
    long status = 0;
    // Tells an address refused by openSocket from an ordinary connection failure.
    bool blocked = false;
    bool stoppedByCaller = false;
    bool aborted = false;
    bool bodyStarted = false;

    // A redirect status without a Location header is a final answer, so its body reaches the
    // caller. onHeader stores names in lower case, which this lookup relies on.
    bool final() const { return !(isRedirect(status) && headers.contains(u"location"_s)); }
};

curl_socket_t openSocket(void *clientp, curlsocktype purpose, curl_sockaddr *address)
{
    auto *hop = static_cast<Hop *>(clientp);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        quint16 port = 0;
        const auto text = addressText(&address->addr, &port);
        bool allowed = text && !SiteLogic::isPrivateOrLocalIP(*text);
        if (!allowed && text && *hop->overrides && *text == u"127.0.0.1"_s)
            allowed = (*hop->overrides)->loopbackPorts.contains(port);
        if (!allowed) {
            hop->blocked = true;
            return CURL_SOCKET_BAD;
        }
    }
    // Never inherited: a program started meanwhile must not hold another transfer open.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Receives one header line per call. A status line starts a new block, for instance after a 100
// Continue, so the headers gathered before it are dropped. The blank line that ends a block has no
// colon and is ignored.
size_t onHeader(char *data, size_t size, size_t count, void *userdata)
{
    auto *hop = static_cast<Hop *>(userdata);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        hop->headers.clear();
        // "HTTP/1.1 404 Not Found" splits at the spaces and gives 404; a line without a second
        // part gives 0.
        const QList<QByteArray> parts = line.split(' ');
        hop->status = parts.size() > 1 ? parts[1].toLong() : 0;
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        hop->headers.insert(QString::fromLatin1(line.left(colon).trimmed()).toLower(),
                            QString::fromUtf8(line.mid(colon + 1).trimmed()));
    }
    // Any other count would make libcurl fail the transfer.
    return length;
}

// A redirect's body is accepted and thrown away. Without onData the final body is dropped as well,
// and onBodyStart is never called.
size_t onWrite(char *data, size_t size, size_t count, void *userdata)
{
    auto *hop = static_cast<Hop *>(userdata);
    const size_t length = size * count;
    if (!hop->final() || !hop->request->onData)
        return length;
    if (!hop->bodyStarted) {
        hop->bodyStarted = true;
        if (hop->request->onBodyStart) {
            curl_off_t expected = -1;
            curl_easy_getinfo(hop->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
            hop->request->onBodyStart(qint64(expected));
        }
    }
    if (!hop->request->onData(QByteArrayView(data, qsizetype(length)))) {
        // Returning 0 makes libcurl report a write error; this flag lets perform treat it as a
        // normal end.
        hop->stoppedByCaller = true;
        return 0;
    }
    return length;
}

// The status is 0 until the status line arrives, and that counts as final, so the caller may hear
// of 0 bytes early in a hop that turns out to be a redirect. libcurl gives an unknown total as 0,
// which is passed on as -1.
int onProgress(void *clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *hop = static_cast<Hop *>(clientp);
    if (!hop->request->onProgress || !hop->final())
        return 0;
    if (!hop->request->onProgress(qint64(dlnow), dltotal > 0 ? qint64(dltotal) : -1)) {
        hop->aborted = true;
        return 1;
    }
    return 0;
}

[[noreturn]] void blocked() { throw ExtractFailure(Copy::blockedURL); }

} // namespace

void ensureGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setTestOverrides(const std::optional<TestOverrides> &overrides)
{
    QMutexLocker locker(&overridesLock);
    overridesValue = overrides;
}

// Hands out a copy, so the lock is not held while a transfer uses the values.
std::optional<TestOverrides> testOverrides()
{
    QMutexLocker locker(&overridesLock);
    return overridesValue;
}

std::optional<Endpoint> publicEndpoint(const QString &host, quint16 port, bool *refused)
{
    if (refused)
        *refused = false;
    const std::optional<TestOverrides> overrides = testOverrides();
    QStringList candidates;
    if (overrides) {
        // ":<port>:127.0.0.1:<fixture port>" sends every name to the test's fixture.
        const QString prefix = u':' + QString::number(port) + u":127.0.0.1:"_s;
        for (const QString &entry : overrides->connectTo) {
            bool ok = false;
            const quint16 to = entry.startsWith(prefix) ? entry.mid(prefix.size()).toUShort(&ok) : 0;
            if (ok && overrides->loopbackPorts.contains(to))
                return Endpoint{u"127.0.0.1"_s, to};
        }
        if (host == u"127.0.0.1"_s && overrides->loopbackPorts.contains(port))
            return Endpoint{host, port};
        const QString named = host + u':' + QString::number(port) + u':';
        for (const QString &entry : overrides->resolve)
            if (entry.startsWith(named, Qt::CaseInsensitive))
                candidates << entry.mid(named.size()).remove(u'[').remove(u']');
    }
    if (candidates.isEmpty()) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0)
            return std::nullopt;
        for (const addrinfo *a = found; a; a = a->ai_next) {
            quint16 ignored = 0;
            if (const auto text = addressText(a->ai_addr, &ignored))
                candidates << *text;
        }
        freeaddrinfo(found);
    }
    for (const QString &candidate : candidates) {
        std::uint8_t bytes[16];
        const bool numeric = inet_pton(AF_INET, candidate.toLatin1().constData(), bytes) == 1
            || inet_pton(AF_INET6, candidate.toLatin1().constData(), bytes) == 1;
        if (numeric && !SiteLogic::isPrivateOrLocalIP(candidate.toLower()))
            return Endpoint{candidate, port};
    }
    if (refused)
        *refused = !candidates.isEmpty();
    return std::nullopt;
}

Result perform(const Request &request)
{
    ensureGlobalInit();
    const std::optional<TestOverrides> overrides = testOverrides();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.totalSeconds);

    // Declared first so it outlives the handle: the store goes away only
    // after the handle's connections have let go of it.
    std::shared_ptr<void> trust;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        throw CurlError(CURLE_FAILED_INIT, "libcurl could not start a transfer");
    CURL *h = easy.get();

    Slist headerList = headerLines(request.headers, true);
    const Slist connectTo = makeList(overrides ? overrides->connectTo : QStringList());
    const Slist resolve = makeList(overrides ? overrides->resolve : QStringList());
    const QByteArray caFile = overrides ? overrides->caFile.toUtf8() : QByteArray();

    char errors[CURL_ERROR_SIZE] = {};
    Hop hop;
    hop.request = &request;
    hop.handle = h;
    hop.overrides = &overrides;

    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(request.noDataSeconds));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(request.noDataSeconds));
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &hop);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    if (connectTo)
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
    if (resolve)
        curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get());
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // The file libcurl would read (a test's CA file, else its built-in
    // bundle), parsed once instead of per connection. Its built-in folder is
    // left out: the by-hash lookup writes into the store while other threads
    // verify against it, and Debian's bundle holds the folder's certificates.
    char *defaultFile = nullptr;
    curl_easy_getinfo(h, CURLINFO_CAINFO, &defaultFile);
    trust = OpenSSLTrust::apply(h, caFile.isEmpty() ? QByteArray(defaultFile) : caFile, QByteArray());

    QString url = request.url;
    const std::optional<QString> firstHost = SiteLogic::hostOf(url);
    bool credentialsSent = true;
    for (int redirects = 0;; ++redirects) {
        if (!SiteLogic::isPublicHTTPURL(url))
            blocked();
        if (credentialsSent && (SiteLogic::hostOf(url) != firstHost || !isHTTPS(url))) {
            // A cookie or login given for one site never follows a redirect to
            // another host, and never travels in clear, then or later.
            headerList = headerLines(request.headers, false);
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
            credentialsSent = false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw CurlError(CURLE_OPERATION_TIMEDOUT, "Operation timed out");
        const QByteArray target = url.toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, target.constData());
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left.count()));
        hop.headers.clear();
        hop.status = 0;
        hop.blocked = false;
        hop.bodyStarted = false;
        errors[0] = 0;

        const CURLcode code = curl_easy_perform(h);
        if (hop.aborted)
            return Result{hop.status, url, true, hop.headers, {}};
        if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && hop.stoppedByCaller)) {
            if (hop.blocked && (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST))
                blocked();
            throw CurlError(code, errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code)));
        }

        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        char *effective = nullptr;
        curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
        const QString finalURL = effective ? QString::fromUtf8(effective) : url;
        char *location = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        if (isRedirect(status) && location && !request.followRedirects)
            return Result{status, finalURL, false, hop.headers, QString::fromUtf8(location)};
        if (isRedirect(status) && location && !hop.stoppedByCaller) {
            if (redirects >= request.maxRedirects)
                throw CurlError(CURLE_TOO_MANY_REDIRECTS, "Number of redirects hit maximum amount");
            url = QString::fromUtf8(location);
            continue;
        }
        return Result{status, finalURL, false, hop.headers, {}};
    }
}

} // namespace CurlSession

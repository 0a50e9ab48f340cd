// The real yt-dlp through the system's runner and its address-checking
// proxy: public names reach the local server (through the test allowance),
// while no literal form, name, redirect or meta refresh ever reaches a
// listener on this machine.
#include "engine/CancelFlag.h"
#include "engine/YtDlpProxy.h"
#include "engine/YtDlpRunner.h"
#include "resolver/CurlSession.h"
#include "sites/ExtractFailure.h"

#include "support/ConnectionCounter.h"
#include "support/FixtureServer.h"
#include "support/PrintValues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class YtDlpProxyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        config = std::make_unique<QTemporaryDir>();
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        // The local server's certificate is its own.
        QDir(config->path()).mkpath(u"yt-dlp"_s);
        QFile file(config->filePath(u"yt-dlp/config"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("--no-check-certificates\n--socket-timeout 5\n--retries 0\n");
        file.close();
        // Made before the proxy's threads start, so the fork is of a one-thread process.
        QProcess ffmpeg;
        ffmpeg.start(u"/usr/bin/ffmpeg"_s,
                     {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10"_s, u"-t"_s,
                      u"1"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, config->filePath(u"clip.mp4"_s)});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QDir(config->path()).mkpath(u"hls"_s);
        ffmpeg.start(u"/usr/bin/ffmpeg"_s,
                     {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10"_s, u"-t"_s,
                      u"2"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-f"_s, u"hls"_s, u"-hls_time"_s,
                      u"1"_s, u"-hls_list_size"_s, u"0"_s, config->filePath(u"hls/index.m3u8"_s)});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        server = std::make_unique<FixtureServer>();
        counter = std::make_unique<ConnectionCounter>();
    }
    static void TearDownTestSuite()
    {
        counter.reset();
        server.reset();
        qputenv("XDG_CONFIG_HOME", savedConfig);
        config.reset();
    }
    void SetUp() override
    {
        server->reset();
        mapHosts();
    }

    // Public names reach the local server; `extra` adds "name:port:address" lookups.
    static void mapHosts(const QStringList &extra = {})
    {
        server->mapHostsToLoopback(QStringList{u"inside.example.com:"_s + port() + u":127.0.0.1"_s,
                                               u"inside6.example.com:"_s + port() + u":[::ffff:127.0.0.1]"_s}
                                   + extra);
    }

    static QString port() { return QString::number(counter->port()); }

    // The runner's failure text; none when yt-dlp saved a file.
    static std::optional<QString> failureOf(const QString &url)
    {
        QTemporaryDir folder;
        YtDlpRequest request;
        request.url = url;
        request.destination = folder.path();
        request.ytDlpPath = u"/usr/bin/yt-dlp"_s;
        CancelFlag cancel;
        YtDlpRunner runner;
        try {
            runner.run(request, cancel, [](const YtEvent &) {});
            return std::nullopt;
        } catch (const ExtractFailure &failure) {
            return failure.message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    }

    // The runner's outcome: true when yt-dlp saved a file.
    static bool download(const QString &url) { return !failureOf(url); }

    static inline std::unique_ptr<QTemporaryDir> config;
    static inline QByteArray savedConfig;
    static inline std::unique_ptr<FixtureServer> server;
    static inline std::unique_ptr<ConnectionCounter> counter;
};

TEST_F(YtDlpProxyTest, PublicNamesPassThroughTheProxy)
{
    FixtureServer::Response file;
    file.file = config->filePath(u"clip.mp4"_s);
    file.headers = {{u"Content-Type"_s, u"video/mp4"_s}};
    server->route(u"media.example.com"_s, u"/clip.mp4"_s, file);

    for (const QString &url : {u"http://media.example.com/clip.mp4"_s, u"https://media.example.com/clip.mp4"_s})
        EXPECT_TRUE(download(url)) << url.toStdString();
    // A login in the address never reaches the site.
    EXPECT_TRUE(download(u"http://user:secret@media.example.com/clip.mp4"_s));
    const auto seen = server->requestsTo(u"media.example.com"_s);
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first().scheme, u"http"_s);
    for (const auto &request : seen) {
        EXPECT_EQ(request.header(u"Authorization"_s), std::nullopt);
        EXPECT_EQ(request.header(u"Proxy-Connection"_s), std::nullopt);
    }
}

TEST_F(YtDlpProxyTest, NothingReachesThisMachine)
{
    const QString inside = u"127.0.0.1:"_s + port();
    server->redirect(u"www.example.com"_s, u"/moved"_s, u"http://"_s + inside + u"/clip.mp4"_s);
    server->redirect(u"www.example.com"_s, u"/moved-tls"_s, u"https://"_s + inside + u"/clip.mp4"_s);
    server->routeText(u"www.example.com"_s, u"/refresh"_s,
                      ("<html><head><meta http-equiv=\"refresh\" content=\"0;url=http://" + inside
                       + "/page\"></head><body></body></html>")
                          .toUtf8(),
                      200, {{u"Content-Type"_s, u"text/html"_s}});
    const QStringList links = {
        u"http://"_s + inside + u"/clip.mp4"_s,
        u"https://"_s + inside + u"/clip.mp4"_s,
        u"http://[::ffff:127.0.0.1]:"_s + port() + u"/clip.mp4"_s,
        u"http://[::]:"_s + port() + u"/clip.mp4"_s,
        u"http://[::1]:"_s + port() + u"/clip.mp4"_s,
        u"http://localhost.:"_s + port() + u"/clip.mp4"_s,
        u"http://LocalHost:"_s + port() + u"/clip.mp4"_s,
        u"http://inside.example.com:"_s + port() + u"/clip.mp4"_s,
        u"https://inside6.example.com:"_s + port() + u"/clip.mp4"_s,
        u"http://user:pass@127.0.0.1:"_s + port() + u"/clip.mp4"_s,
        u"http://www.example.com/moved"_s,
        u"https://www.example.com/moved-tls"_s,
        u"http://www.example.com/refresh"_s,
    };
    for (const QString &link : links)
        EXPECT_FALSE(download(link)) << link.toStdString();
    EXPECT_EQ(counter->connections(), 0);
    // The redirects and the refresh were read, so yt-dlp did reach the proxy.
    EXPECT_FALSE(server->requestsTo(u"www.example.com"_s, u"/refresh"_s).isEmpty());
    EXPECT_FALSE(server->requestsTo(u"www.example.com"_s, u"/moved-tls"_s).isEmpty());
}

// A connection to the proxy, or -1.
int connectToProxy()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(QUrl(YtDlpProxy::url()).port());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The proxy's login field, as yt-dlp sends it from the address it is given.
QByteArray login()
{
    const QUrl proxy(YtDlpProxy::url());
    return "Proxy-Authorization: Basic " + (proxy.userName() + u':' + proxy.password()).toUtf8().toBase64() + "\r\n";
}

// The request with the proxy's login after its first line.
QByteArray withLogin(QByteArray request) { return request.insert(request.indexOf("\r\n") + 2, login()); }

// The status line the proxy answers to one raw request.
QByteArray answerTo(const QByteArray &request)
{
    const int fd = connectToProxy();
    QByteArray answer;
    if (fd >= 0 && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
    }
    ::close(fd);
    return answer.left(answer.indexOf("\r\n"));
}

TEST_F(YtDlpProxyTest, ProxyAnswersRefusalsItself)
{
    ASSERT_TRUE(QRegularExpression(u"^http://vandrel:[0-9a-f]{32}@127\\.0\\.0\\.1:[0-9]+$"_s)
                    .match(YtDlpProxy::url())
                    .hasMatch());
    mapHosts({u"intranet.example.com:8080:10.1.2.3"_s, u"xn--bcher-kva.example:8080:10.1.2.3"_s});
    const QByteArray inside = "127.0.0.1:" + port().toLatin1();
    const QByteArray refused = "HTTP/1.1 403 Vandrel proxy refused the address";
    const QByteArray unreachable = "HTTP/1.1 502 Vandrel proxy could not reach the site";
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"GET http://" + inside + "/ HTTP/1.1\r\nHost: " + inside + "\r\n\r\n", refused},
        {"CONNECT " + inside + " HTTP/1.1\r\nHost: " + inside + "\r\n\r\n", refused},
        {"CONNECT [::1]:" + port().toLatin1() + " HTTP/1.1\r\n\r\n", refused},
        {"GET ftp://www.example.com/ HTTP/1.1\r\n\r\n", refused},
        {"GET /relative HTTP/1.1\r\n\r\n", refused},
        // A name that resolves only to a private address is refused; one that
        // does not resolve is a network failure.
        {"GET http://intranet.example.com:8080/ HTTP/1.1\r\n\r\n", refused},
        {"CONNECT intranet.example.com:8080 HTTP/1.1\r\n\r\n", refused},
        {"GET http://nowhere.invalid:8080/ HTTP/1.1\r\n\r\n", unreachable},
        {"CONNECT nowhere.invalid:8443 HTTP/1.1\r\n\r\n", unreachable},
        // International names are looked up in their ASCII form.
        {"GET http://xn--bcher-kva.example:8080/ HTTP/1.1\r\n\r\n", refused},
        {"GET http://b\xC3\xBC"
         "cher.example:8080/ HTTP/1.1\r\n\r\n",
         refused},
        {"CONNECT b\xC3\xBC"
         "cher.example:8080 HTTP/1.1\r\n\r\n",
         refused},
        // Heads that two readers could read differently.
        {"GET http://www.example.com/ HTTP/1.1\r\nX-A: 1\rHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET http://www.example.com/ HTTP/1.1\r\nX-A: 1\r\n folded\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET http://www.example.com/ HTTP/1.1\r\nX-A: 1\r\n\tfolded\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST http://www.example.com/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST http://www.example.com/ HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto &[request, status] : cases)
        EXPECT_EQ(answerTo(request.startsWith("nonsense") ? request : withLogin(request)), status)
            << request.toStdString();
    EXPECT_EQ(counter->connections(), 0);
    EXPECT_TRUE(server->requests().isEmpty());
}

// Without this process's secret a request gets 407 before anything is looked
// up or opened for it.
TEST_F(YtDlpProxyTest, NoSecretNoService)
{
    server->routeText(u"media.example.com"_s, u"/page"_s, "hello");
    const QUrl proxy(YtDlpProxy::url());
    const QByteArray get = "GET http://media.example.com/page HTTP/1.1\r\nHost: media.example.com\r\n";
    const QByteArray connect = "CONNECT media.example.com:443 HTTP/1.1\r\n";
    const auto basic = [](const QByteArray &credentials) {
        return "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    };
    QByteArray wrong = proxy.password().toLatin1();
    wrong[wrong.size() - 1] = wrong.back() == '0' ? '1' : '0';
    const QByteArray fields[] = {
        "",
        basic("vandrel:" + wrong),
        basic("vandrel:" + proxy.password().toLatin1().chopped(1)),
        basic("vandrel:" + proxy.password().toLatin1() + "0"),
        basic("other:" + proxy.password().toLatin1()),
        "Proxy-Authorization: Bearer " + proxy.password().toLatin1() + "\r\n",
        "Authorization: " + login().mid(qstrlen("Proxy-Authorization: ")),
    };
    for (const QByteArray &field : fields) {
        for (const QByteArray &head : {get, connect})
            EXPECT_EQ(answerTo(head + field + "\r\n"), "HTTP/1.1 407 Proxy Authentication Required")
                << (head + field).toStdString();
    }
    EXPECT_TRUE(server->requests().isEmpty());
    // The same request with the secret is served.
    EXPECT_EQ(answerTo(withLogin(get + "\r\n")), "HTTP/1.1 200 OK");
}

// The proxy's own secret does not help another account: its connections get
// 407 whatever they send.
TEST_F(YtDlpProxyTest, AnotherAccountGets407)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another account";
    server->routeText(u"media.example.com"_s, u"/page"_s, "hello");
    const QByteArray request = withLogin(
        "GET http://media.example.com/page HTTP/1.1\r\nHost: media.example.com\r\n\r\n");
    const quint16 proxyPort = quint16(QUrl(YtDlpProxy::url()).port());
    const QByteArray expected = "HTTP/1.1 407";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the parent has other threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(proxyPort);
        char answer[64] = {};
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        size_t got = 0;
        for (ssize_t n; got < sizeof answer - 1 && (n = ::recv(fd, answer + got, sizeof answer - 1 - got, 0)) > 0;)
            got += size_t(n);
        ::_exit(std::memcmp(answer, expected.constData(), size_t(expected.size())) == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(server->requests().isEmpty());
}

// Everything the proxy sends back to one raw request, to the end.
QByteArray exchange(const QByteArray &request)
{
    const int fd = connectToProxy();
    // A relay that stalls fails the test instead of hanging it.
    const timeval ceiling{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &ceiling, sizeof ceiling);
    QByteArray answer;
    if (fd >= 0 && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (ssize_t got; (got = ::recv(fd, buffer.data(), size_t(buffer.size()), 0)) > 0;)
            answer.append(buffer.constData(), got);
    }
    ::close(fd);
    return answer;
}

// A download several times the relay's pipe arrives byte for byte, both as an
// absolute-address request and through a tunnel (with the request sent in the
// same packet as the CONNECT).
TEST_F(YtDlpProxyTest, LargeAnswersArriveWhole)
{
    QByteArray content(5 * 1024 * 1024 + 12345, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : content) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    QFile file(config->filePath(u"large.bin"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    FixtureServer::Response response;
    response.file = file.fileName();
    server->route(u"media.example.com"_s, u"/large.bin"_s, response);

    const QByteArray get = "GET /large.bin HTTP/1.1\r\nHost: media.example.com\r\nConnection: close\r\n\r\n";
    const std::pair<const char *, QByteArray> cases[] = {
        {"absolute address",
         withLogin("GET http://media.example.com/large.bin HTTP/1.1\r\nHost: media.example.com\r\n\r\n")},
        {"tunnel", withLogin("CONNECT media.example.com:80 HTTP/1.1\r\nHost: media.example.com:80\r\n\r\n") + get},
    };
    for (const auto &[name, request] : cases) {
        QByteArray answer = exchange(request);
        if (answer.startsWith("HTTP/1.1 200 Connection established\r\n\r\n"))
            answer.remove(0, qsizetype(qstrlen("HTTP/1.1 200 Connection established\r\n\r\n")));
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << name;
        const qsizetype body = answer.indexOf("\r\n\r\n");
        ASSERT_GE(body, 0) << name;
        EXPECT_EQ(answer.size() - body - 4, content.size()) << name;
        EXPECT_TRUE(answer.mid(body + 4) == content) << name;
    }
    EXPECT_EQ(server->requestsTo(u"media.example.com"_s, u"/large.bin"_s).size(), 2);
}

// The desktop's own proxy settings (no_proxy for every name, a proxy of its
// own) and formats or redirects of protocols that ignore an http proxy never
// take yt-dlp around the checked road.
TEST_F(YtDlpProxyTest, OnlyTheCheckedRoadWhateverTheDesktopSays)
{
    const QByteArray inside = "127.0.0.1:" + port().toLatin1();
    server->routeText(u"www.example.com"_s, u"/ftp-video"_s,
                      "<html><body><video src=\"ftp://" + inside + "/x.mp4\"></video></body></html>", 200,
                      {{u"Content-Type"_s, u"text/html"_s}});
    server->redirect(u"www.example.com"_s, u"/to-ftp"_s, u"ftp://"_s + QString::fromLatin1(inside) + u"/x.mp4"_s);
    FixtureServer::Response file;
    file.file = config->filePath(u"clip.mp4"_s);
    file.headers = {{u"Content-Type"_s, u"video/mp4"_s}};
    server->route(u"media.example.com"_s, u"/clip.mp4"_s, file);

    const QByteArray desktopProxy = "http://" + inside;
    const std::pair<const char *, QByteArray> desktop[] = {
        {"no_proxy", "*"},
        {"NO_PROXY", "*"},
        {"http_proxy", desktopProxy},
        {"HTTPS_PROXY", desktopProxy},
        {"all_proxy", desktopProxy},
        {"ftp_proxy", desktopProxy},
    };
    for (const auto &[name, value] : desktop)
        qputenv(name, value);
    const QStringList links = {
        u"http://www.example.com/ftp-video"_s,
        u"http://www.example.com/to-ftp"_s,
        u"ftp://"_s + QString::fromLatin1(inside) + u"/x.mp4"_s,
        u"http://"_s + QString::fromLatin1(inside) + u"/clip.mp4"_s,
        u"http://localhost:"_s + port() + u"/clip.mp4"_s,
    };
    for (const QString &link : links)
        EXPECT_FALSE(download(link)) << link.toStdString();
    // A public name still arrives, and only through the proxy could it.
    const bool publicArrives = download(u"https://media.example.com/clip.mp4"_s);
    for (const auto &[name, value] : desktop)
        qunsetenv(name);
    EXPECT_TRUE(publicArrives);
    EXPECT_EQ(counter->connections(), 0);
    // The page and the redirect were read, so yt-dlp did reach the proxy.
    EXPECT_FALSE(server->requestsTo(u"www.example.com"_s, u"/ftp-video"_s).isEmpty());
    EXPECT_FALSE(server->requestsTo(u"www.example.com"_s, u"/to-ftp"_s).isEmpty());
}

// The format choice keeps what goes through the proxy: plain files and HLS.
TEST_F(YtDlpProxyTest, FilesAndHlsPassTheFormatChoice)
{
    server->mount(u"media.example.com"_s, u"/hls"_s, config->filePath(u"hls"_s));
    EXPECT_TRUE(download(u"https://media.example.com/hls/index.m3u8"_s));
    EXPECT_GE(server->requestsTo(u"media.example.com"_s).size(), 2);
}

// yt-dlp's failure says why: an address the proxy refuses is the
// application's own refusal, a name that does not resolve the network text.
TEST_F(YtDlpProxyTest, FailuresOnTheRoadSayTheirCause)
{
    mapHosts({u"intranet.example.com:8080:10.1.2.3"_s, u"intranet.example.com:8443:10.1.2.3"_s});
    const QString blocked = u"這個網址不能下載。"_s;
    const QString network = u"下載失敗，請檢查網路後重試。"_s;
    const std::pair<QString, QString> cases[] = {
        {u"http://nowhere.invalid:8080/clip.mp4"_s, network},
        {u"https://nowhere.invalid:8443/clip.mp4"_s, network},
        {u"http://intranet.example.com:8080/clip.mp4"_s, blocked},
        {u"https://intranet.example.com:8443/clip.mp4"_s, blocked},
    };
    for (const auto &[link, text] : cases)
        EXPECT_EQ(failureOf(link), text) << link.toStdString();
}

// Connections of another account, however many and however slow, cost the
// proxy nothing: they are refused as they come, and downloads go on.
TEST_F(YtDlpProxyTest, SlowConnectionsOfAnotherAccountLeaveDownloadsWorking)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another account";
    FixtureServer::Response file;
    file.file = config->filePath(u"clip.mp4"_s);
    file.headers = {{u"Content-Type"_s, u"video/mp4"_s}};
    server->route(u"media.example.com"_s, u"/clip.mp4"_s, file);

    constexpr int slow = 3 * YtDlpProxy::maxConnections;
    const quint16 proxyPort = quint16(QUrl(YtDlpProxy::url()).port());
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the parent has other threads.
        ::close(ready[0]);
        ::close(done[1]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(proxyPort);
        int opened = 0;
        for (int i = 0; i < slow; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                && ::send(fd, "G", 1, MSG_NOSIGNAL) == 1)
                ++opened;
        }
        const char count = opened == slow ? 'y' : 'n';
        ::write(ready[1], &count, 1);
        // Held open, silent, until the parent is done.
        char byte;
        ::read(done[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char count = 0;
    ASSERT_EQ(::read(ready[0], &count, 1), 1);
    EXPECT_EQ(count, 'y');
    EXPECT_TRUE(download(u"http://media.example.com/clip.mp4"_s));
    EXPECT_TRUE(download(u"https://media.example.com/clip.mp4"_s));
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

// The request head has one deadline, however its bytes trickle in.
TEST_F(YtDlpProxyTest, TheWholeHeadHasOneDeadline)
{
    const int fd = connectToProxy();
    ASSERT_GE(fd, 0);
    const QByteArray start = "GET http://media.example.com/page HTTP/1.1\r\n" + login();
    ASSERT_EQ(::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL), start.size());
    bool closed = false;
    // Far more bytes than the deadline allows at this pace; a byte ends no wait.
    for (int i = 0; i < 20 * YtDlpProxy::headWaitMs / 1000 && !closed; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char buffer[256];
            closed = ::recv(fd, buffer, sizeof buffer, 0) <= 0;
        } else {
            closed = ::send(fd, "X", 1, MSG_NOSIGNAL) != 1;
        }
    }
    ::close(fd);
    EXPECT_TRUE(closed);
}

// A connection past the cap is closed at once; those within it are served.
TEST_F(YtDlpProxyTest, ConnectionsPastTheCapAreClosedAtOnce)
{
    server->routeText(u"media.example.com"_s, u"/page"_s, "hello");
    const QByteArray start = "GET http://media.example.com/page HTTP/1.1\r\nHost: media.example.com\r\n" + login();
    constexpr int over = 4;
    std::vector<int> fds;
    for (int i = 0; i < YtDlpProxy::maxConnections + over; ++i) {
        const int fd = connectToProxy();
        ASSERT_GE(fd, 0);
        ::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    // The refused ones have their answer; the admitted ones wait for the end of their head.
    const auto answered = [&] {
        int count = 0;
        for (const int fd : fds) {
            pollfd p{fd, POLLIN, 0};
            count += ::poll(&p, 1, 0) > 0;
        }
        return count;
    };
    for (int i = 0; i < 100 && answered() < over; ++i)
        ::usleep(50'000);
    std::vector<bool> refused;
    for (const int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        refused.push_back(::poll(&p, 1, 0) > 0);
    }
    int served = 0, refusals = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        ::send(fds[i], "\r\n", 2, MSG_NOSIGNAL);
        QByteArray answer;
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fds[i], buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
        ::close(fds[i]);
        if (refused[i]) {
            ++refusals;
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.toStdString();
        } else {
            served += answer.startsWith("HTTP/1.1 200");
        }
    }
    EXPECT_GE(refusals, over);
    EXPECT_EQ(served, int(fds.size()) - refusals);
    EXPECT_LE(served, YtDlpProxy::maxConnections);
}

// A plain-http connection carries one request, named to the site by the
// checked address: a second request in the same packet is never relayed.
TEST_F(YtDlpProxyTest, OnePlainRequestPerConnectionWithItsOwnHost)
{
    server->routeText(u"media.example.com"_s, u"/first"_s, "first");
    server->routeText(u"media.example.com"_s, u"/second"_s, "second");
    server->routeText(u"xn--bcher-kva.example"_s, u"/first"_s, "idn");
    const struct
    {
        const char *name;
        QByteArray request;
        QString host;
    } cases[] = {
        {"pipelined get",
         withLogin("GET http://media.example.com/first HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
             + "GET http://media.example.com/second HTTP/1.1\r\nHost: media.example.com\r\n\r\n",
         u"media.example.com"_s},
        {"post with a body, then a get",
         withLogin("POST http://media.example.com/first HTTP/1.1\r\nContent-Length: 5\r\n\r\n")
             + "helloGET /second HTTP/1.1\r\nHost: media.example.com\r\n\r\n",
         u"media.example.com"_s},
        {"international name",
         withLogin("GET http://b\xC3\xBC"
                   "cher.example/first HTTP/1.1\r\nHost: b\xC3\xBC"
                   "cher.example\r\n\r\n"),
         u"xn--bcher-kva.example"_s},
    };
    for (const auto &c : cases) {
        server->clearRequests();
        const QByteArray answer = exchange(c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << c.name;
        EXPECT_EQ(answer.count("HTTP/1.1 "), 1) << c.name;
        const auto seen = server->requests();
        ASSERT_EQ(seen.size(), 1) << c.name;
        EXPECT_EQ(seen[0].target, u"/first"_s) << c.name;
        EXPECT_EQ(seen[0].header(u"Host"_s), c.host) << c.name;
    }
}

} // namespace

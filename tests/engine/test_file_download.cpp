#include "engine/Cancelled.h"
#include "engine/FileDownload.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"
#include "support/FixtureServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class FileDownloadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Every temporary file of the process, the downloads' included, lands here.
        tempRoot = new QTemporaryDir;
        qputenv("TMPDIR", QFile::encodeName(tempRoot->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tempRoot->path() + u"/data"_s));
        server = new FixtureServer;
        server->mapHostsToLoopback();
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete tempRoot;
    }

    // The "vr-" files now in the application's temporary folder.
    static QStringList bodies() { return QDir(AppPaths::temporaries()).entryList({u"vr-*"_s}, QDir::Files); }

    static FileDownload::Request request(const QString &path)
    {
        return {u"https://media.example.com"_s + path, {{u"User-Agent"_s, u"test"_s}}};
    }

    static QString failureOf(FileDownload &download, const FileDownload::Request &r)
    {
        try {
            QFile::remove(download.start(r));
        } catch (const ExtractFailure &failure) {
            return failure.message();
        } catch (const Cancelled &) {
            return u"<cancelled>"_s;
        } catch (const std::exception &error) {
            return u"<error> "_s + QString::fromUtf8(error.what());
        }
        return u"<success>"_s;
    }

    static inline QTemporaryDir *tempRoot = nullptr;
    static inline FixtureServer *server = nullptr;
};

TEST_F(FileDownloadTest, BodyGoesToATemporaryFileWithProgress)
{
    FixtureServer::Response big;
    big.size = 300000;
    big.fill = 'v';
    server->route(u"media.example.com"_s, u"/big.mp4"_s, big);

    FileDownload download;
    QList<std::pair<qint64, qint64>> reports;
    download.onProgress = [&](qint64 written, qint64 expected) { reports.append({written, expected}); };
    const QString file = download.start(request(u"/big.mp4"_s));

    // In the application's own folder, which only the user enters, and no other program shares.
    EXPECT_EQ(QFileInfo(file).dir().path(), AppPaths::temporaries());
    EXPECT_EQ(QFileInfo(AppPaths::temporaries()).permissions() & QFile::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({u"vr-*"_s}).isEmpty());
    const QString name = QFileInfo(file).fileName();
    EXPECT_TRUE(name.startsWith(u"vr-"_s));
    EXPECT_EQ(name.size(), 3 + 36);
    EXPECT_EQ(name, u"vr-"_s + name.mid(3).toUpper());
    QFile body(file);
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    EXPECT_EQ(body.readAll(), QByteArray(300000, 'v'));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), (std::pair<qint64, qint64>{300000, 300000}));
    for (qsizetype i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i].first, reports[i - 1].first);
    QFile::remove(file);
    // The request went out as built.
    EXPECT_EQ(server->requestsTo(u"media.example.com"_s, u"/big.mp4"_s).last().header(u"User-Agent"_s), u"test"_s);
}

TEST_F(FileDownloadTest, StatusDecidesAndFailuresLeaveNoFile)
{
    const struct
    {
        int status;
        QString expected;
    } cases[] = {
        {200, u"<success>"_s}, {399, u"<success>"_s}, {400, u"HTTP 400"_s}, {404, u"HTTP 404"_s}, {503, u"HTTP 503"_s}};
    for (const auto &c : cases) {
        const QString path = u"/status/"_s + QString::number(c.status);
        server->routeText(u"media.example.com"_s, path, "page body", c.status);
        FileDownload download;
        EXPECT_EQ(failureOf(download, request(path)), c.expected) << c.status;
        EXPECT_TRUE(bodies().isEmpty()) << c.status;
    }
}

TEST_F(FileDownloadTest, PrivateAddressesAreRefusedAlsoAfterARedirect)
{
    server->redirect(u"media.example.com"_s, u"/to-local"_s, u"http://127.0.0.1/secret"_s);
    for (const QString &url : {u"http://127.0.0.1/secret"_s, u"https://media.example.com/to-local"_s}) {
        FileDownload download;
        EXPECT_EQ(failureOf(download, {url, {}}), Copy::blockedURL) << url.toStdString();
    }
    EXPECT_TRUE(bodies().isEmpty());
}

TEST_F(FileDownloadTest, CancelFromAnotherThreadWhileTheBodyArrives)
{
    FixtureServer::Response slow;
    slow.size = 2000000;
    slow.chunkSize = 4096;
    slow.chunkDelaySeconds = 0.02;
    server->route(u"media.example.com"_s, u"/slow.mp4"_s, slow);

    FileDownload download;
    std::atomic<bool> started = false;
    download.onProgress = [&](qint64, qint64) { started = true; };
    std::thread canceller([&] {
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        download.cancel();
    });
    EXPECT_EQ(failureOf(download, request(u"/slow.mp4"_s)), u"<cancelled>"_s);
    canceller.join();
    EXPECT_TRUE(bodies().isEmpty());
    // After the result a cancel changes nothing.
    download.cancel();
}

// A program started while a transfer runs must not get its connection: every
// network socket of the process is close-on-exec while the body arrives.
// (libcurl's own wake-up pair, a local socket pair, is made by libcurl.)
TEST_F(FileDownloadTest, TheConnectionIsNeverInherited)
{
    FixtureServer::Response slow;
    slow.size = 400000;
    slow.chunkSize = 4096;
    slow.chunkDelaySeconds = 0.02;
    server->route(u"media.example.com"_s, u"/held.mp4"_s, slow);

    FileDownload download;
    int sockets = 0;
    QStringList inherited;
    download.onProgress = [&](qint64, qint64) {
        if (sockets > 0)
            return;
        for (const QString &number : QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            char target[256] = {};
            const QByteArray link = "/proc/self/fd/" + number.toLatin1();
            if (::readlink(link.constData(), target, sizeof target - 1) <= 0
                || !QByteArray(target).startsWith("socket:"))
                continue;
            int domain = 0;
            socklen_t length = sizeof domain;
            if (::getsockopt(number.toInt(), SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0
                || (domain != AF_INET && domain != AF_INET6))
                continue;
            ++sockets;
            const int flags = ::fcntl(number.toInt(), F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC))
                inherited << number + u' ' + QString::fromLatin1(target);
        }
        download.cancel();
    };
    EXPECT_EQ(failureOf(download, request(u"/held.mp4"_s)), u"<cancelled>"_s);
    EXPECT_GT(sockets, 0);
    EXPECT_TRUE(inherited.isEmpty()) << inherited.join(u", "_s).toStdString();
}

TEST_F(FileDownloadTest, ConnectionResetMidBodyFails)
{
    FixtureServer::Response cut;
    cut.size = 500000;
    cut.resetAfter = 20000;
    server->route(u"media.example.com"_s, u"/cut.mp4"_s, cut);
    FileDownload download;
    EXPECT_TRUE(failureOf(download, request(u"/cut.mp4"_s)).startsWith(u"<error> "_s));
    EXPECT_TRUE(bodies().isEmpty());
}

TEST_F(FileDownloadTest, CancelBeforeStartStopsAtOnce)
{
    server->routeText(u"media.example.com"_s, u"/never"_s, "x");
    server->clearRequests();
    FileDownload download;
    download.cancel();
    EXPECT_EQ(failureOf(download, request(u"/never"_s)), u"<cancelled>"_s);
    EXPECT_TRUE(server->requestsTo(u"media.example.com"_s, u"/never"_s).isEmpty());
}

} // namespace

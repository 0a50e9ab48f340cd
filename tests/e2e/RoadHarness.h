#pragma once

// The application's download road as the shell builds it: settings on a
// temporary store, the download folder in a temporary folder, the tool
// installer finding Debian's yt-dlp and ffmpeg, and the download queue with
// its real pipeline (resolver, HTTP stack, transfer strategies). The local
// fixture server answers under the sites' real host names, for libcurl
// through the loopback mapping and for yt-dlp through its proxy (set in a
// yt-dlp configuration file under the test's own XDG_CONFIG_HOME). Finished
// files are announced on the test's session bus (the test program runs under
// dbus-run-session) to a recording notification server.

#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/EnginePool.h"
#include "engine/ToolInstaller.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "support/FixtureServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

#if defined(__SANITIZE_THREAD__)
// Qt and libdbus come from the system without race-checker instrumentation:
// it cannot see their locks (a notice's bus traffic, Qt's posted events), so
// it is told to leave what happens inside them alone.
extern "C" const char *__tsan_default_suppressions()
{
    // The tool installer hands its published changes to the GUI thread as a
    // posted functor: Qt's event queue orders it, invisibly to the checker.
    return "race:ToolInstaller::ui\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6DBus.so.6\n"
           "deadlock:libdbus-1.so\n"
           "mutex:libdbus-1.so\n";
}
#endif

inline QCoreApplication &roadApp()
{
    static int argc = 1;
    static char name[] = "vandrel-e2e";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A JPEG header and padding: what the direct road accepts as an image.
inline QByteArray jpegBytes(qsizetype size)
{
    QByteArray bytes(size, '\x11');
    bytes.replace(0, 4, QByteArray::fromHex("ffd8ffe0"));
    return bytes;
}

class RoadTest : public ::testing::Test
{
protected:
    static inline const QString mediaHost = u"media.example.com"_s;

    static void SetUpTestSuite()
    {
        roadApp();
        root = new QTemporaryDir;
        ASSERT_TRUE(root->isValid());
        // The temporary folder's name holds words the failure wording reads as
        // a refusal: a temporary path must never decide what a failure says.
        QDir(root->path()).mkpath(temporaryFolder);
        QDir(root->path()).mkpath(u"config/yt-dlp"_s);
        QDir(root->path()).mkpath(u"media"_s);
        for (const char *name : redirected)
            saved.emplace_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("TMPDIR", QFile::encodeName(root->filePath(temporaryFolder)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root->filePath(u"config"_s)));
        // The application's own temporaries live in its data folder: that name holds the words too.
        qputenv("XDG_DATA_HOME", QFile::encodeName(root->filePath(dataFolder)));

        server = new FixtureServer;
        server->mapHostsToLoopback();
        QFile config(root->filePath(u"config/yt-dlp/config"_s));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("--proxy " + server->proxyURL().toUtf8() + "\n--no-check-certificates\n");
        config.close();

        ASSERT_TRUE(ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:rate=25"_s, u"-f"_s, u"lavfi"_s,
                            u"-i"_s, u"sine=frequency=440"_s, u"-t"_s, u"4"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s,
                            u"ultrafast"_s, u"-c:a"_s, u"aac"_s, u"-movflags"_s, u"+faststart"_s, clipFile()}));

        // A child run of the program (the crash test) shares its parent's bus and recorder.
        if (qEnvironmentVariableIsSet("VANDREL_E2E_CHILD"))
            return;
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        recorder = new QProcess;
        recorder->start(u"/usr/bin/python3"_s,
                        {QStringLiteral(VANDREL_SOURCE_DIR "/tests/support/notification_recorder.py"), noticeFile()});
        ASSERT_TRUE(recorder->waitForStarted(10000));
        while (!recorder->canReadLine())
            ASSERT_TRUE(recorder->waitForReadyRead(20000)) << "notification recorder did not start";
    }

    static void TearDownTestSuite()
    {
        if (recorder) {
            recorder->kill();
            recorder->waitForFinished(5000);
        }
        delete recorder;
        recorder = nullptr;
        delete server;
        server = nullptr;
        delete root;
        root = nullptr;
        // Later suites of the program get the folders they started with.
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                qputenv(redirected[i], *saved[i]);
            else
                qunsetenv(redirected[i]);
        }
        saved.clear();
    }

    void SetUp() override
    {
        server->reset();
        ASSERT_TRUE(store.isValid());
        settings = std::make_unique<AppSettings>(store.filePath(u"settings.conf"_s));
        settings->setDownloadDirectory(downloads());
        tools = std::make_unique<ToolInstaller>(ToolInstaller::Sources{{}, {}, {}, {u"/usr/bin"_s}});
        // The shell's start-up install, on a background thread of the test's
        // own so that the checker sees where it starts and ends.
        std::atomic<bool> installed = false;
        std::thread install([&] {
            tools->installIfNeeded();
            installed = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return installed.load(); }, 60000));
        install.join();
        ASSERT_FALSE(tools->ytDlpPath().isEmpty());
        ASSERT_FALSE(tools->ffmpegPath().isEmpty());
        manager = std::make_unique<DownloadManager>(settings.get(), tools.get());
    }

    void TearDown() override
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 60000));
        manager.reset();
        tools.reset();
        QCoreApplication::processEvents();
    }

    // Makes a media file with Debian's ffmpeg.
    static bool ffmpeg(const QStringList &arguments)
    {
        QProcess process;
        process.start(u"/usr/bin/ffmpeg"_s,
                      QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + arguments);
        return process.waitForFinished(300000) && process.exitCode() == 0;
    }

    QString downloads() const { return store.filePath(u"downloads"_s); }
    static QString clipFile() { return root->filePath(u"media/clip.mp4"_s); }
    static QString noticeFile() { return root->filePath(u"notices.jsonl"_s); }

    // The newest item after a paste that must be accepted.
    DownloadItem *paste(const QString &link)
    {
        EXPECT_TRUE(manager->enqueuePaste(link)) << manager->pasteErrorText().toStdString();
        return manager->items().isEmpty() ? nullptr : manager->items().first();
    }

    static bool settled(const DownloadItem *item)
    {
        const DownloadStatus s = item->status();
        return s == DownloadStatus::completed || s == DownloadStatus::failed || s == DownloadStatus::cancelled;
    }
    static bool settle(const DownloadItem *item, int ms = 60000)
    {
        return QTest::qWaitFor([item] { return settled(item); }, ms);
    }
    static bool waitFor(const std::function<bool()> &condition, int ms = 30000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // Everything in the download folder, hidden entries too.
    QStringList folderEntries() const
    {
        return QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Temporary downloads, yt-dlp staging folders and partial files, wherever
    // the road puts them.
    QStringList leftovers() const
    {
        QStringList out;
        for (const QString &name : folderEntries())
            if (name.startsWith(u".vrl-"_s) || name.endsWith(u".part"_s) || name.endsWith(u".ytdl"_s))
                out << name;
        for (const QString &name :
             QDir(AppPaths::temporaries()).entryList({u"vr-*"_s}, QDir::AllEntries | QDir::Hidden))
            out << AppPaths::temporaries() + u'/' + name;
        return out;
    }

    // The notices' bodies so far.
    static QStringList noticeBodies()
    {
        QFile file(noticeFile());
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object().value(u"body"_s).toString();
        return out;
    }

    // An image route that answers the download; the resolver's own page read
    // of the same address (a browser-style navigation) gets a plain page.
    static void imageRoute(const QString &path, const FixtureServer::Response &response)
    {
        server->route(mediaHost, path, response);
        server->route(mediaHost, path, textResponse("<html><body>photo</body></html>"),
                      {{u"Sec-Fetch-Mode"_s, u"navigate"_s}});
    }
    static FixtureServer::Response textResponse(const QByteArray &body, int status = 200)
    {
        FixtureServer::Response r;
        r.status = status;
        r.body = body;
        r.headers.insert(u"Content-Type"_s, u"text/html"_s);
        return r;
    }
    static FixtureServer::Response jpegResponse(qsizetype size)
    {
        FixtureServer::Response r;
        r.body = jpegBytes(size);
        r.headers.insert(u"Content-Type"_s, u"image/jpeg"_s);
        return r;
    }
    static FixtureServer::Response clipResponse()
    {
        FixtureServer::Response r;
        r.file = clipFile();
        r.headers.insert(u"Content-Type"_s, u"video/mp4"_s);
        return r;
    }

    static constexpr QLatin1StringView temporaryFolder{"tmp-403-forbidden"};
    static constexpr QLatin1StringView dataFolder{"data-403-forbidden"};
    static constexpr const char *redirected[] = {"TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    static inline std::vector<std::optional<QByteArray>> saved;
    static inline QTemporaryDir *root = nullptr;
    static inline FixtureServer *server = nullptr;
    static inline QProcess *recorder = nullptr;
    QTemporaryDir store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ToolInstaller> tools;
    std::unique_ptr<DownloadManager> manager;
};

#include "engine/Cancelled.h"
#include "engine/YtDlpProxy.h"
#include "engine/YtDlpRunner.h"
#include "settings/AppPaths.h"
#include "support/FixtureServer.h"
#include "test_transfer_tsan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

QStringList streamsOf(const QString &file)
{
    QProcess probe;
    probe.start(u"ffprobe"_s,
                {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type"_s, u"-of"_s, u"csv=p=0"_s, file});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Events as a run reports them, from whichever thread.
struct Events
{
    std::mutex lock;
    QList<YtEvent> list;
    std::atomic<bool> progressed = false;

    YtDlpRunner::EventFn callback()
    {
        return [this](const YtEvent &event) {
            std::lock_guard guard(lock);
            list << event;
            if (event.kind == YtEvent::Kind::progress)
                progressed = true;
        };
    }
    QList<YtEvent> of(YtEvent::Kind kind)
    {
        std::lock_guard guard(lock);
        QList<YtEvent> out;
        for (const YtEvent &event : std::as_const(list))
            if (event.kind == kind)
                out << event;
        return out;
    }
};

class YtDlpRunnerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        media = new QTemporaryDir;
        server = new FixtureServer;
        // yt-dlp reaches the loopback fixture only through the test allowance of its proxy.
        server->mapHostsToLoopback();
        makeMedia(server);
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete media;
    }

    static void makeMedia(FixtureServer *s)
    {
        const QString source = u"testsrc=size=320x240:rate=25"_s;
        ASSERT_TRUE(ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, source, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440"_s,
                            u"-t"_s, u"3"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s,
                            media->filePath(u"clip.mp4"_s)}));
        QDir(media->path()).mkpath(u"show42"_s);
        ASSERT_TRUE(ffmpeg({u"-f"_s,
                            u"lavfi"_s,
                            u"-i"_s,
                            source,
                            u"-f"_s,
                            u"lavfi"_s,
                            u"-i"_s,
                            u"sine=frequency=440"_s,
                            u"-t"_s,
                            u"3"_s,
                            u"-map"_s,
                            u"0:v"_s,
                            u"-map"_s,
                            u"1:a"_s,
                            u"-c:v"_s,
                            u"libx264"_s,
                            u"-preset"_s,
                            u"ultrafast"_s,
                            u"-c:a"_s,
                            u"aac"_s,
                            u"-f"_s,
                            u"dash"_s,
                            u"-seg_duration"_s,
                            u"1"_s,
                            u"-adaptation_sets"_s,
                            u"id=0,streams=v id=1,streams=a"_s,
                            media->filePath(u"show42/manifest.mpd"_s)}));
        s->mount(u"127.0.0.1"_s, u"/media/"_s, media->path());
        FixtureServer::Response slow;
        slow.file = media->filePath(u"clip.mp4"_s);
        slow.chunkSize = 2000;
        slow.chunkDelaySeconds = 0.05;
        s->route(u"127.0.0.1"_s, u"/slow/clip.mp4"_s, slow);
        port = s->httpPort();
    }

    void SetUp() override
    {
        QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-yt-dlp.sh"), fake());
        QFile::setPermissions(fake(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QString fake() const { return tools.filePath(u"yt-dlp"_s); }

    static QString local(const QString &path) { return u"http://127.0.0.1:"_s + QString::number(port) + path; }

    // Debian's yt-dlp predates the JavaScript-runtime option: none is passed.
    YtDlpRequest realRequest(const QString &url) const
    {
        YtDlpRequest r;
        r.url = url;
        r.destination = downloads.path();
        r.ytDlpPath = u"/usr/bin/yt-dlp"_s;
        r.ffmpegPath = u"/usr/bin/ffmpeg"_s;
        r.binDirectory = u"/usr/bin"_s;
        return r;
    }

    YtDlpRequest fakeRequest(const QString &last) const
    {
        YtDlpRequest r = realRequest(u"https://video.example.com/"_s + last);
        r.ytDlpPath = fake();
        r.ffmpegPath.reset();
        r.binDirectory = tools.path();
        return r;
    }

    // What the download folder holds, hidden entries included.
    QStringList leftovers() const
    {
        return QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static inline QTemporaryDir *media = nullptr;
    static inline FixtureServer *server = nullptr;
    static inline quint16 port = 0;
    QTemporaryDir downloads;
    QTemporaryDir tools;
    CancelFlag cancel;
    Events events;
    YtDlpRunner runner;
};

TEST_F(YtDlpRunnerTest, RealYtDlpFetchesAnMp4IntoItsUniqueName)
{
    QFile taken(QDir(downloads.path()).filePath(u"clip.mp4"_s));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    const YtOutcome outcome = runner.run(realRequest(local(u"/media/clip.mp4"_s)), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"clip (2).mp4"_s));
    EXPECT_EQ(outcome.title, u"clip"_s);
    EXPECT_EQ(streamsOf(outcome.file), (QStringList{u"video"_s, u"audio"_s}));
    EXPECT_EQ(leftovers(), (QStringList{u"clip (2).mp4"_s, u"clip.mp4"_s}));

    EXPECT_EQ(events.of(YtEvent::Kind::title), QList<YtEvent>{YtEvent::title(u"clip"_s)});
    const QList<YtEvent> progress = events.of(YtEvent::Kind::progress);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last().fraction, 0.97);
    for (const YtEvent &event : progress)
        EXPECT_LE(event.fraction, 0.97);
}

TEST_F(YtDlpRunnerTest, RealYtDlpMergesADashPairWithFfmpeg)
{
    YtDlpRequest request = realRequest(local(u"/media/show42/manifest.mpd"_s));
    request.fallbackTitle = u"Show"_s;
    const YtOutcome outcome = runner.run(request, cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"Show.mp4"_s));
    EXPECT_EQ(streamsOf(outcome.file), (QStringList{u"video"_s, u"audio"_s}));
    // Both streams were fetched: the overall progress went past the first one.
    const QList<YtEvent> progress = events.of(YtEvent::Kind::progress);
    EXPECT_TRUE(std::any_of(progress.cbegin(), progress.cend(), [](const YtEvent &e) { return e.fraction > 0.5; }));
    EXPECT_EQ(leftovers(), QStringList{u"Show.mp4"_s});
}

TEST_F(YtDlpRunnerTest, StopInTheMiddleLeavesNoStagingFolder)
{
    std::thread stopper([&] {
        while (!events.progressed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // As cancel does: the flag first, then the stop.
        cancel.cancel();
        runner.stop();
    });
    EXPECT_THROW(runner.run(realRequest(local(u"/slow/clip.mp4"_s)), cancel, events.callback()), Cancelled);
    stopper.join();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YtDlpRunnerTest, StopEndsTheRunEvenWhenAChildOfItKeepsThePipe)
{
    std::thread stopper([&] {
        while (!events.progressed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel.cancel();
        runner.stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(runner.run(fakeRequest(u"slow"_s), cancel, events.callback()), Cancelled);
    stopper.join();
    // The stand-in's sleep holds the pipe for 30 seconds after its shell is gone.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YtDlpRunnerTest, PrintedLinesBecomeEventsAndTheOutcome)
{
    const YtOutcome outcome = runner.run(fakeRequest(u"ok"_s), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"Stand-in title.mp4"_s));
    EXPECT_EQ(outcome.title, u"Stand-in title"_s);
    EXPECT_EQ(outcome.thumbnail, u"https://img.example.com/t.jpg"_s);
    EXPECT_EQ(
        events.list,
        (QList<YtEvent>{YtEvent::title(u"Stand-in title"_s), YtEvent::thumbnail(u"https://img.example.com/t.jpg"_s),
                        YtEvent::progress(0.5, 2048), YtEvent::merging()}));
    EXPECT_EQ(leftovers(), QStringList{u"Stand-in title.mp4"_s});
}

TEST_F(YtDlpRunnerTest, AFileFinishedBeforeALaterEntryFailedIsKept)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const YtOutcome outcome = runner.run(fakeRequest(u"partial"_s), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"First entry.mp4"_s));
    EXPECT_EQ(leftovers(), QStringList{u"First entry.mp4"_s});
    EXPECT_TRUE(text(AppPaths::logFile()).contains(u"HTTP Error 404"_s));
}

TEST_F(YtDlpRunnerTest, FinalNameFallsBackToTheFileNameWithoutItsBrackets)
{
    const YtOutcome outcome = runner.run(fakeRequest(u"untitled"_s), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"Clip.mp4"_s));
    EXPECT_FALSE(outcome.title);
}

TEST_F(YtDlpRunnerTest, ChildGetsUnbufferedOutputAndTheToolFolderFirstOnPath)
{
    runner.run(fakeRequest(u"env"_s), cancel, events.callback());
    const QStringList lines = text(tools.filePath(u"env.txt"_s)).split(u'\n');
    EXPECT_EQ(lines.value(0), u"PYTHONUNBUFFERED=1"_s);
    EXPECT_TRUE(lines.value(1).startsWith(u"PATH="_s + tools.path() + u':')) << lines.value(1).toStdString();
}

// The child's proxy settings are the checked proxy's only, whatever the
// desktop set; its address with the secret never appears on the command line.
TEST_F(YtDlpRunnerTest, ChildGoesOnlyThroughTheProxy)
{
    const QList<QByteArray> desktop = {"no_proxy", "NO_PROXY", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "socks_proxy"};
    for (const QByteArray &name : desktop)
        qputenv(name.constData(), name.toLower() == "no_proxy" ? "*" : "http://127.0.0.1:3128");
    runner.run(fakeRequest(u"env"_s), cancel, events.callback());
    for (const QByteArray &name : desktop)
        qunsetenv(name.constData());
    const QString proxy = YtDlpProxy::url();
    ASSERT_FALSE(proxy.isEmpty());
    EXPECT_EQ(text(tools.filePath(u"env.txt"_s)).split(u'\n', Qt::SkipEmptyParts).mid(2),
              (QStringList{u"ftp_proxy="_s + proxy, u"http_proxy="_s + proxy, u"https_proxy="_s + proxy}));
    EXPECT_FALSE(text(tools.filePath(u"args.log"_s)).contains(QUrl(proxy).password()));
}

TEST_F(YtDlpRunnerTest, FailuresAreWordedAndCleanedUp)
{
    const struct
    {
        QString last;
        QString message;
    } cases[] = {
        // Exit 0 without a final file is no success.
        {u"nofile"_s, u"下載失敗，請檢查網路後重試。"_s},
        // Error lines from standard error arrive through the same pipe.
        {u"notfound"_s, u"ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found"_s},
        {u"signin"_s, u"這個內容需要登入。請到設定開啟「使用瀏覽器登入狀態」。"_s},
        // A printed path outside the run's own folder is not taken.
        {u"outside"_s, u"下載失敗，請檢查網路後重試。"_s},
        // The staging folder's name below reads as a refusal; the lines name the file alone.
        {u"fulldisk"_s, u"ERROR: unable to write data: [Errno 27] File too large: 'Clip [abc123].mp4.part'"_s},
    };
    for (const auto &c : cases) {
        YtDlpRequest request = fakeRequest(c.last);
        request.stagingName = u".vrl-403-FORBIDDEN"_s;
        try {
            runner.run(request, cancel, events.callback());
            ADD_FAILURE() << c.last.toStdString();
        } catch (const YtDlpFailure &failure) {
            EXPECT_EQ(failure.message(), c.message) << c.last.toStdString();
        }
        EXPECT_TRUE(leftovers().isEmpty()) << c.last.toStdString();
    }
    EXPECT_TRUE(QFile::exists(tools.filePath(u"calls.log"_s)));
}

TEST_F(YtDlpRunnerTest, LaunchErrorsAndEarlyCancelLeaveNothing)
{
    YtDlpRequest missing = fakeRequest(u"ok"_s);
    missing.ytDlpPath = tools.filePath(u"absent"_s);
    EXPECT_THROW(runner.run(missing, cancel, events.callback()), std::runtime_error);
    EXPECT_TRUE(leftovers().isEmpty());

    cancel.cancel();
    EXPECT_THROW(runner.run(fakeRequest(u"ok"_s), cancel, events.callback()), Cancelled);
    EXPECT_FALSE(QFile::exists(tools.filePath(u"calls.log"_s)));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YtDlpRunnerTest, RealYtDlpKeepsEveryFileOfAPageWithTwoVideos)
{
    // The run logs the extra file; the log goes to the temporary folder, not the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // yt-dlp's generic reader makes a list of the page's two clips, which
    // --no-playlist does not stop: both are downloaded, so both are kept.
    ASSERT_TRUE(QFile::copy(media->filePath(u"clip.mp4"_s), media->filePath(u"second.mp4"_s))
                || QFile::exists(media->filePath(u"second.mp4"_s)));
    QFile page(media->filePath(u"two.html"_s));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html><head><title>Two clips</title></head><body>"
               "<video src=\"/media/clip.mp4\" controls></video>"
               "<video src=\"/media/second.mp4\" controls></video></body></html>");
    page.close();

    const YtOutcome outcome = runner.run(realRequest(local(u"/media/two.html"_s)), cancel, events.callback());
    const QStringList saved = leftovers();
    ASSERT_EQ(saved.size(), 2) << saved.join(u", "_s).toStdString();
    EXPECT_TRUE(saved.contains(QFileInfo(outcome.file).fileName())) << outcome.file.toStdString();
    for (const QString &name : saved) {
        EXPECT_TRUE(name.endsWith(u".mp4"_s)) << name.toStdString();
        EXPECT_EQ(streamsOf(QDir(downloads.path()).filePath(name)), (QStringList{u"video"_s, u"audio"_s}))
            << name.toStdString();
    }
    // The other one is named in the log.
    const QString other = saved.first() == QFileInfo(outcome.file).fileName() ? saved.last() : saved.first();
    EXPECT_TRUE(text(AppPaths::logFile()).contains(other)) << text(AppPaths::logFile()).toStdString();
}

} // namespace

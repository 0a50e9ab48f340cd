#include "engine/Cancelled.h"
#include "engine/YtDlpRunner.h"
#include "test_transfer_tsan.h"
#include "support/FixtureServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(u"ffmpeg"_qs, QStringList{u"-hide_banner"_qs, u"-loglevel"_qs, u"error"_qs, u"-y"_qs} + arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

QStringList streamsOf(const QString &file)
{
    QProcess probe;
    probe.start(u"ffprobe"_qs, {u"-v"_qs, u"error"_qs, u"-show_entries"_qs, u"stream=codec_type"_qs, u"-of"_qs,
                                u"csv=p=0"_qs, file});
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
        const QString source = u"testsrc=size=320x240:rate=25"_qs;
        ASSERT_TRUE(ffmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs, source, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                            u"sine=frequency=440"_qs, u"-t"_qs, u"3"_qs, u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs,
                            u"ultrafast"_qs, u"-c:a"_qs, u"aac"_qs, media->filePath(u"clip.mp4"_qs)}));
        QDir(media->path()).mkpath(u"show42"_qs);
        ASSERT_TRUE(ffmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs, source, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                            u"sine=frequency=440"_qs, u"-t"_qs, u"3"_qs, u"-map"_qs, u"0:v"_qs, u"-map"_qs,
                            u"1:a"_qs, u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-c:a"_qs,
                            u"aac"_qs, u"-f"_qs, u"dash"_qs, u"-seg_duration"_qs, u"1"_qs, u"-adaptation_sets"_qs,
                            u"id=0,streams=v id=1,streams=a"_qs, media->filePath(u"show42/manifest.mpd"_qs)}));
        s->mount(u"127.0.0.1"_qs, u"/media/"_qs, media->path());
        FixtureServer::Response slow;
        slow.file = media->filePath(u"clip.mp4"_qs);
        slow.chunkSize = 2000;
        slow.chunkDelaySeconds = 0.05;
        s->route(u"127.0.0.1"_qs, u"/slow/clip.mp4"_qs, slow);
        port = s->httpPort();
    }

    void SetUp() override
    {
        QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-yt-dlp.sh"), fake());
        QFile::setPermissions(fake(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QString fake() const { return tools.filePath(u"yt-dlp"_qs); }

    static QString local(const QString &path)
    {
        return u"http://127.0.0.1:"_qs + QString::number(port) + path;
    }

    // Debian's yt-dlp predates the JavaScript-runtime option: none is passed.
    YtDlpRequest realRequest(const QString &url) const
    {
        YtDlpRequest r;
        r.url = url;
        r.destination = downloads.path();
        r.ytDlpPath = u"/usr/bin/yt-dlp"_qs;
        r.ffmpegPath = u"/usr/bin/ffmpeg"_qs;
        r.binDirectory = u"/usr/bin"_qs;
        return r;
    }

    YtDlpRequest fakeRequest(const QString &last) const
    {
        YtDlpRequest r = realRequest(u"https://video.example.com/"_qs + last);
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
    QFile taken(QDir(downloads.path()).filePath(u"clip.mp4"_qs));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    const YtOutcome outcome = runner.run(realRequest(local(u"/media/clip.mp4"_qs)), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"clip (2).mp4"_qs));
    EXPECT_EQ(outcome.title, u"clip"_qs);
    EXPECT_EQ(streamsOf(outcome.file), (QStringList{u"video"_qs, u"audio"_qs}));
    EXPECT_EQ(leftovers(), (QStringList{u"clip (2).mp4"_qs, u"clip.mp4"_qs}));

    EXPECT_EQ(events.of(YtEvent::Kind::title), QList<YtEvent>{YtEvent::title(u"clip"_qs)});
    const QList<YtEvent> progress = events.of(YtEvent::Kind::progress);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last().fraction, 0.97);
    for (const YtEvent &event : progress)
        EXPECT_LE(event.fraction, 0.97);
}

TEST_F(YtDlpRunnerTest, RealYtDlpMergesADashPairWithFfmpeg)
{
    YtDlpRequest request = realRequest(local(u"/media/show42/manifest.mpd"_qs));
    request.fallbackTitle = u"Show"_qs;
    const YtOutcome outcome = runner.run(request, cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"Show.mp4"_qs));
    EXPECT_EQ(streamsOf(outcome.file), (QStringList{u"video"_qs, u"audio"_qs}));
    // Both streams were fetched: the overall progress went past the first one.
    const QList<YtEvent> progress = events.of(YtEvent::Kind::progress);
    EXPECT_TRUE(std::any_of(progress.cbegin(), progress.cend(), [](const YtEvent &e) { return e.fraction > 0.5; }));
    EXPECT_EQ(leftovers(), QStringList{u"Show.mp4"_qs});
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
    EXPECT_THROW(runner.run(realRequest(local(u"/slow/clip.mp4"_qs)), cancel, events.callback()), Cancelled);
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
    EXPECT_THROW(runner.run(fakeRequest(u"slow"_qs), cancel, events.callback()), Cancelled);
    stopper.join();
    // The stand-in's sleep holds the pipe for 30 seconds after its shell is gone.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YtDlpRunnerTest, PrintedLinesBecomeEventsAndTheOutcome)
{
    const YtOutcome outcome = runner.run(fakeRequest(u"ok"_qs), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"Stand-in title.mp4"_qs));
    EXPECT_EQ(outcome.title, u"Stand-in title"_qs);
    EXPECT_EQ(outcome.thumbnail, u"https://img.example.com/t.jpg"_qs);
    EXPECT_EQ(events.list, (QList<YtEvent>{YtEvent::title(u"Stand-in title"_qs),
                                           YtEvent::thumbnail(u"https://img.example.com/t.jpg"_qs),
                                           YtEvent::progress(0.5, 2048), YtEvent::merging()}));
    EXPECT_EQ(leftovers(), QStringList{u"Stand-in title.mp4"_qs});
}

TEST_F(YtDlpRunnerTest, FinalNameFallsBackToTheFileNameWithoutItsBrackets)
{
    const YtOutcome outcome = runner.run(fakeRequest(u"untitled"_qs), cancel, events.callback());
    EXPECT_EQ(outcome.file, QDir(downloads.path()).filePath(u"Clip.mp4"_qs));
    EXPECT_FALSE(outcome.title);
}

TEST_F(YtDlpRunnerTest, ChildGetsUnbufferedOutputAndTheToolFolderFirstOnPath)
{
    runner.run(fakeRequest(u"env"_qs), cancel, events.callback());
    const QStringList lines = text(tools.filePath(u"env.txt"_qs)).split(u'\n');
    EXPECT_EQ(lines.value(0), u"PYTHONUNBUFFERED=1"_qs);
    EXPECT_TRUE(lines.value(1).startsWith(u"PATH="_qs + tools.path() + u':')) << lines.value(1).toStdString();
}

TEST_F(YtDlpRunnerTest, FailuresAreWordedAndCleanedUp)
{
    const struct
    {
        QString last;
        QString message;
    } cases[] = {
        // Exit 0 without a final file is no success.
        {u"nofile"_qs, u"下載失敗，請檢查網路後重試。"_qs},
        // Error lines from standard error arrive through the same pipe.
        {u"notfound"_qs, u"ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found"_qs},
        {u"signin"_qs, u"這個內容需要登入。請到設定開啟「使用瀏覽器登入狀態」。"_qs},
        // A printed path outside the run's own folder is not taken.
        {u"outside"_qs, u"下載失敗，請檢查網路後重試。"_qs},
    };
    for (const auto &c : cases) {
        try {
            runner.run(fakeRequest(c.last), cancel, events.callback());
            ADD_FAILURE() << c.last.toStdString();
        } catch (const YtDlpFailure &failure) {
            EXPECT_EQ(failure.message(), c.message) << c.last.toStdString();
        }
        EXPECT_TRUE(leftovers().isEmpty()) << c.last.toStdString();
    }
    EXPECT_TRUE(QFile::exists(tools.filePath(u"calls.log"_qs)));
}

TEST_F(YtDlpRunnerTest, LaunchErrorsAndEarlyCancelLeaveNothing)
{
    YtDlpRequest missing = fakeRequest(u"ok"_qs);
    missing.ytDlpPath = tools.filePath(u"absent"_qs);
    EXPECT_THROW(runner.run(missing, cancel, events.callback()), std::runtime_error);
    EXPECT_TRUE(leftovers().isEmpty());

    cancel.cancel();
    EXPECT_THROW(runner.run(fakeRequest(u"ok"_qs), cancel, events.callback()), Cancelled);
    EXPECT_FALSE(QFile::exists(tools.filePath(u"calls.log"_qs)));
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace

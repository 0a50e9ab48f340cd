// Each transfer strategy on its own, with no queue: a recording report, the
// item's registry of running work, libcurl against the local server and the
// scripted stand-in for yt-dlp.
#include "QueueHarness.h"

#include "engine/Cancelled.h"
#include "engine/ToolInstaller.h"
#include "engine/TransferReport.h"
#include "engine/TransferStrategies.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"
#include "support/FixtureServer.h"
#include "test_transfer_tsan.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace {

// Every report in the order it came, as "kind value".
class RecordingReport final : public TransferReport
{
public:
    void progress(double fraction) override { note(u"progress"_qs, QString::number(fraction)); }
    void progressAtLeast(double floor) override { note(u"atLeast"_qs, QString::number(floor)); }
    void speed(const QString &text) override { note(u"speed"_qs, text); }
    void stage(const QString &text) override { note(u"stage"_qs, text); }
    void title(const QString &title) override { note(u"title"_qs, title); }
    void thumbnail(const QString &url) override { note(u"thumbnail"_qs, url); }

    QStringList seen() const
    {
        std::lock_guard guard(m_lock);
        return m_seen;
    }
    QStringList of(const QString &kind) const
    {
        QStringList out;
        for (const QString &line : seen())
            if (line.section(u' ', 0, 0) == kind)
                out << line.section(u' ', 1);
        return out;
    }

private:
    void note(const QString &kind, const QString &value)
    {
        std::lock_guard guard(m_lock);
        m_seen << kind + u' ' + value;
    }

    mutable std::mutex m_lock; // guards m_seen
    QStringList m_seen;
};

QByteArray jpeg(int size)
{
    QByteArray bytes(size, '\0');
    bytes.replace(0, 4, QByteArray::fromHex("ffd8ffe0"));
    return bytes;
}

class StrategyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testApp();
        tempRoot = new QTemporaryDir;
        qputenv("TMPDIR", QFile::encodeName(tempRoot->path()));
        server = new FixtureServer;
        server->mapHostsToLoopback();
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete tempRoot;
    }

    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(store.filePath(u"data"_qs)));
        QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-yt-dlp.sh"), tools.filePath(u"yt-dlp"_qs));
        QFile::setPermissions(tools.filePath(u"yt-dlp"_qs), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile::link(u"/usr/bin/ffmpeg"_qs, tools.filePath(u"ffmpeg"_qs));
        installer = std::make_unique<ToolInstaller>(ToolInstaller::Sources{{}, {}, {}, {tools.path()}});
        server->reset();
    }

    TransferContext context(const ResolvedDownload &job)
    {
        return TransferContext{&report, live, installer.get(), id, 0, job, store.filePath(u"out"_qs),
                               CookieBrowser::none, cancel};
    }

    // Runs `work` off the GUI thread, as the pool does, and answers its path
    // or the text of what it threw.
    template<typename Work>
    QString offThread(Work work)
    {
        auto result = std::async(std::launch::async, [&] {
            try {
                return work();
            } catch (const Cancelled &) {
                return u"cancelled"_qs;
            } catch (const std::exception &error) {
                return u"error: "_qs + TransferStrategies::messageOf(error);
            }
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
        return result.get();
    }

    static inline QTemporaryDir *tempRoot = nullptr;
    static inline FixtureServer *server = nullptr;
    QTemporaryDir store;
    QTemporaryDir tools;
    std::unique_ptr<ToolInstaller> installer;
    RecordingReport report;
    std::shared_ptr<LiveWork> live = std::make_shared<LiveWork>();
    std::shared_ptr<CancelFlag> cancel = std::make_shared<CancelFlag>();
    QUuid id = QUuid::createUuid();
};

TEST_F(StrategyTest, DirectTriesTheNextCandidateAndReportsItsStages)
{
    server->routeText(u"media.example.com"_qs, u"/gone.jpg"_qs, "no", 404);
    server->routeText(u"media.example.com"_qs, u"/real.jpg"_qs, jpeg(5000));
    ResolvedDownload job(u"Picture"_qs, Site::generic, MediaKind::image,
                         {u"https://media.example.com/gone.jpg"_qs, u"https://media.example.com/real.jpg"_qs}, {},
                         std::nullopt, std::nullopt, false);
    const TransferContext c = context(job);
    QDir().mkpath(c.directory);
    const QString saved = offThread([&] { return TransferStrategies::downloadCandidates(c, c.directory); });

    EXPECT_EQ(QFileInfo(saved).path(), c.directory) << saved.toStdString();
    EXPECT_EQ(QFileInfo(saved).size(), 5000);
    EXPECT_TRUE(report.of(u"stage"_qs).contains(Copy::tryingAnother));
    // The last report clears the stage; progress never passes the cap.
    EXPECT_EQ(report.seen().last(), u"stage "_qs);
    for (const QString &fraction : report.of(u"progress"_qs))
        EXPECT_LE(fraction.toDouble(), TransferStrategies::directProgressCap);
    EXPECT_EQ(report.of(u"progress"_qs).last().toDouble(), TransferStrategies::directProgressCap);
    // The download's registration went with its scope.
    EXPECT_FALSE(live->holds(id));
}

TEST_F(StrategyTest, DirectFailureAndCancelLeaveNoRegistration)
{
    server->routeText(u"media.example.com"_qs, u"/page.jpg"_qs, "<html><body>log in</body></html>");
    ResolvedDownload job(u"Page"_qs, Site::generic, MediaKind::image, {u"https://media.example.com/page.jpg"_qs},
                         {}, std::nullopt, std::nullopt, false);
    const TransferContext c = context(job);
    QDir().mkpath(c.directory);
    EXPECT_EQ(offThread([&] { return TransferStrategies::downloadCandidates(c, c.directory); }),
              u"error: "_qs + Copy::nothingFound);
    EXPECT_FALSE(live->holds(id));

    cancel->cancel();
    EXPECT_EQ(offThread([&] { return TransferStrategies::downloadCandidates(c, c.directory); }), u"cancelled"_qs);
    EXPECT_FALSE(live->holds(id));
}

TEST_F(StrategyTest, YtDlpReportsTitleThumbnailProgressAndMerging)
{
    ResolvedDownload job(u"Job"_qs, Site::generic, MediaKind::video, {}, {}, u"https://video.example.com/ok"_qs,
                         std::nullopt, false);
    const TransferContext c = context(job);
    QDir().mkpath(c.directory);
    const QString saved = offThread([&] { return TransferStrategies::runYtDlp(c, c.directory); });

    EXPECT_TRUE(QFileInfo(saved).isFile()) << saved.toStdString();
    EXPECT_TRUE(report.of(u"title"_qs).contains(u"Stand-in title"_qs));
    EXPECT_TRUE(report.of(u"thumbnail"_qs).contains(u"https://img.example.com/t.jpg"_qs));
    EXPECT_EQ(report.of(u"progress"_qs).value(0).toDouble(), 0.5);
    EXPECT_EQ(report.of(u"stage"_qs), QStringList{Copy::merging});
    EXPECT_EQ(report.of(u"atLeast"_qs), QStringList{QString::number(TransferStrategies::mergingProgress)});
    EXPECT_FALSE(live->holds(id));
}

TEST_F(StrategyTest, TransferFallsBackFromYtDlpToTheFiles)
{
    server->routeText(u"media.example.com"_qs, u"/real.jpg"_qs, jpeg(5000));
    ResolvedDownload job(u"Both"_qs, Site::generic, MediaKind::image, {u"https://media.example.com/real.jpg"_qs},
                         {}, u"https://video.example.com/counted"_qs, std::nullopt, false);
    job.preferYtDlp = true;
    const TransferContext c = context(job);
    const QString saved = offThread([&] { return transfer(c); });

    EXPECT_EQ(QFileInfo(saved).size(), 5000) << saved.toStdString();
    EXPECT_TRUE(QFile::exists(tools.filePath(u"calls.log"_qs)));
    EXPECT_FALSE(live->holds(id));
}

} // namespace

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

using namespace Qt::StringLiterals;

namespace {

// Every report in the order it came, as "kind value".
class RecordingReport final : public TransferReport
{
public:
    void progress(double fraction) override { note(u"progress"_s, QString::number(fraction)); }
    void progressAtLeast(double floor) override { note(u"atLeast"_s, QString::number(floor)); }
    void speed(const QString &text) override { note(u"speed"_s, text); }
    void stage(const QString &text) override { note(u"stage"_s, text); }
    void title(const QString &title) override { note(u"title"_s, title); }
    void thumbnail(const QString &url) override { note(u"thumbnail"_s, url); }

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
        qputenv("XDG_DATA_HOME", QFile::encodeName(store.filePath(u"data"_s)));
        QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-yt-dlp.sh"), tools.filePath(u"yt-dlp"_s));
        QFile::setPermissions(tools.filePath(u"yt-dlp"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile::link(u"/usr/bin/ffmpeg"_s, tools.filePath(u"ffmpeg"_s));
        installer = std::make_unique<ToolInstaller>(ToolInstaller::Sources{{}, {}, {}, {tools.path()}});
        server->reset();
    }

    TransferContext context(const ResolvedDownload &job)
    {
        return TransferContext{
            &report, live, installer.get(), id, 0, job, store.filePath(u"out"_s), CookieBrowser::none, cancel};
    }

    // Runs `work` off the GUI thread, as the pool does, and answers its path
    // or the text of what it threw.
    template <typename Work>
    QString offThread(Work work)
    {
        auto result = std::async(std::launch::async, [&] {
            try {
                return work();
            } catch (const Cancelled &) {
                return u"cancelled"_s;
            } catch (const std::exception &error) {
                return u"error: "_s + TransferStrategies::messageOf(error);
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
    server->routeText(u"media.example.com"_s, u"/gone.jpg"_s, "no", 404);
    server->routeText(u"media.example.com"_s, u"/real.jpg"_s, jpeg(5000));
    ResolvedDownload job(u"Picture"_s, Site::generic, MediaKind::image,
                         {u"https://media.example.com/gone.jpg"_s, u"https://media.example.com/real.jpg"_s}, {},
                         std::nullopt, std::nullopt, false);
    const TransferContext c = context(job);
    QDir().mkpath(c.directory);
    const QString saved = offThread([&] { return TransferStrategies::downloadCandidates(c, c.directory); });

    EXPECT_EQ(QFileInfo(saved).path(), c.directory) << saved.toStdString();
    EXPECT_EQ(QFileInfo(saved).size(), 5000);
    EXPECT_TRUE(report.of(u"stage"_s).contains(Copy::tryingAnother));
    // The last report clears the stage; progress never passes the cap.
    EXPECT_EQ(report.seen().last(), u"stage "_s);
    for (const QString &fraction : report.of(u"progress"_s))
        EXPECT_LE(fraction.toDouble(), TransferStrategies::directProgressCap);
    EXPECT_EQ(report.of(u"progress"_s).last().toDouble(), TransferStrategies::directProgressCap);
    // The download's registration went with its scope.
    EXPECT_FALSE(live->holds(id));
}

TEST_F(StrategyTest, DirectFailureAndCancelLeaveNoRegistration)
{
    server->routeText(u"media.example.com"_s, u"/page.jpg"_s, "<html><body>log in</body></html>");
    ResolvedDownload job(u"Page"_s, Site::generic, MediaKind::image, {u"https://media.example.com/page.jpg"_s}, {},
                         std::nullopt, std::nullopt, false);
    const TransferContext c = context(job);
    QDir().mkpath(c.directory);
    EXPECT_EQ(offThread([&] { return TransferStrategies::downloadCandidates(c, c.directory); }),
              u"error: "_s + Copy::nothingFound);
    EXPECT_FALSE(live->holds(id));

    cancel->cancel();
    EXPECT_EQ(offThread([&] { return TransferStrategies::downloadCandidates(c, c.directory); }), u"cancelled"_s);
    EXPECT_FALSE(live->holds(id));
}

TEST_F(StrategyTest, YtDlpReportsTitleThumbnailProgressAndMerging)
{
    ResolvedDownload job(u"Job"_s, Site::generic, MediaKind::video, {}, {}, u"https://video.example.com/ok"_s,
                         std::nullopt, false);
    const TransferContext c = context(job);
    QDir().mkpath(c.directory);
    const QString saved = offThread([&] { return TransferStrategies::runYtDlp(c, c.directory); });

    EXPECT_TRUE(QFileInfo(saved).isFile()) << saved.toStdString();
    EXPECT_TRUE(report.of(u"title"_s).contains(u"Stand-in title"_s));
    EXPECT_TRUE(report.of(u"thumbnail"_s).contains(u"https://img.example.com/t.jpg"_s));
    EXPECT_EQ(report.of(u"progress"_s).value(0).toDouble(), 0.5);
    EXPECT_EQ(report.of(u"stage"_s), QStringList{Copy::merging});
    EXPECT_EQ(report.of(u"atLeast"_s), QStringList{QString::number(TransferStrategies::mergingProgress)});
    EXPECT_FALSE(live->holds(id));
}

// Lent cookies (the choice is none, the browser last in front is used) that
// cannot be read leave the earlier attempt's failure on the item; chosen ones
// say that they cannot be read. A login site tries the cookies first, so the
// attempt without them has the last word.
TEST_F(StrategyTest, UnreadableCookiesOfALentBrowserKeepTheEarlierFailure)
{
    const QString needsLogin = u"這個內容需要登入。請到設定開啟「使用瀏覽器登入狀態」。"_s;
    const QString firefoxUnreadable = u"讀不到 Firefox 的登入狀態：請先用 Firefox 登入網站，或在設定改選其他瀏覽器。"_s;
    const struct
    {
        const char *name;
        bool lent;
        Site site;
        QString shown;
        QStringList calls;
    } cases[] = {
        {"lent", true, Site::generic, needsLogin, {u"none"_s, u"firefox"_s}},
        {"chosen", false, Site::generic, firefoxUnreadable, {u"none"_s, u"firefox"_s}},
        {"lent, login site", true, Site::instagram, needsLogin, {u"firefox"_s, u"none"_s}},
    };
    for (const auto &c : cases) {
        QFile::remove(tools.filePath(u"calls.log"_s));
        ResolvedDownload job(u"Job"_s, c.site, MediaKind::video, {}, {}, u"https://video.example.com/cookieless"_s,
                             std::nullopt, false);
        TransferContext ctx = context(job);
        ctx.cookies = CookieBrowser::firefox;
        ctx.cookiesLent = c.lent;
        QDir().mkpath(ctx.directory);
        EXPECT_EQ(offThread([&] { return TransferStrategies::runYtDlp(ctx, ctx.directory); }), u"error: "_s + c.shown)
            << c.name;
        QFile calls(tools.filePath(u"calls.log"_s));
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly)) << c.name;
        QStringList browsers;
        for (const QString &line : QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts))
            browsers << line.section(u' ', 0, 0);
        EXPECT_EQ(browsers, c.calls) << c.name;
        EXPECT_FALSE(live->holds(id)) << c.name;
    }
}

TEST_F(StrategyTest, TransferFallsBackFromYtDlpToTheFiles)
{
    server->routeText(u"media.example.com"_s, u"/real.jpg"_s, jpeg(5000));
    ResolvedDownload job(u"Both"_s, Site::generic, MediaKind::image, {u"https://media.example.com/real.jpg"_s}, {},
                         u"https://video.example.com/counted"_s, std::nullopt, false);
    job.preferYtDlp = true;
    const TransferContext c = context(job);
    const QString saved = offThread([&] { return transfer(c); });

    EXPECT_EQ(QFileInfo(saved).size(), 5000) << saved.toStdString();
    EXPECT_TRUE(QFile::exists(tools.filePath(u"calls.log"_s)));
    EXPECT_FALSE(live->holds(id));
}

} // namespace

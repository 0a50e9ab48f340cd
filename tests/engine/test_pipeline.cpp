#include "QueueHarness.h"

#include "engine/FriendlyError.h"
#include "engine/ToolInstaller.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/FileNames.h"
#include "sites/MediaURLCleaning.h"

#include <QRegularExpression>
#include <QUrl>

#include <thread>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using S = DownloadStatus;

// Builds one resolver answer; fields not named here keep their defaults. A hint left out stays
// nullopt, which is not the same as an empty hint when a name is chosen.
ResolvedDownload job(const QString &title, MediaKind kind, const QStringList &candidates = {},
                     const std::optional<QString> &hint = std::nullopt, Site site = Site::instagram)
{
    return ResolvedDownload{
        .title = title, .site = site, .kind = kind, .fileCandidates = candidates, .filenameHint = hint};
}

// The messages of the log's lines, without their time stamps.
QStringList logMessages()
{
    QFile file(AppPaths::logFile());
    // No log file counts as no messages, so a test can expect an empty list when nothing was
    // logged.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    static const QRegularExpression line(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ (.*)$"_s);
    for (const QString &text : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const auto match = line.match(text);
        // A line without a proper stamp gets a visible mark, so that it cannot equal the message a
        // test expects.
        messages.append(match.hasMatch() ? match.captured(1) : u"<unstamped> "_s + text);
    }
    return messages;
}

TEST_F(QueueTest, ThreeJobsInstallAboveAnOlderItemWithNumberedTitles)
{
    // A pasted link is stored in its cleaned form, so the answer is registered under that same
    // address.
    const QString post = SiteLogic::cleanMediaURL(u"https://www.instagram.com/p/ABCDEFG/"_s);
    resolver->answer(post,
                     {job(u"Beach"_s, MediaKind::image, {u"https://cdn.example.com/0.jpg"_s}),
                      job(QString(), MediaKind::video, {}, u"clip"_s),
                      job(QString(), MediaKind::image, {u"https://cdn.example.com/2.jpg"_s})});
    // One slot keeps the other items queued while the first transfer waits, so their states below
    // cannot change.
    settings->setMaxConcurrent(1);
    manager->enqueuePaste(post);
    DownloadItem *item = items().first();
    manager->enqueuePaste(u"https://example.com/newer"_s);
    ASSERT_EQ(items().size(), 2);

    // The jobs are installed before the transfer starts. Once it waits, the list therefore holds
    // two pasted links and two extra items, four in all.
    const quint64 first = transferOf(item);
    ASSERT_EQ(items().size(), 4);
    // From the top the list is now job 3, job 2, the newer link and the first item.
    EXPECT_EQ(items()[3], item);
    EXPECT_EQ(item->title(), u"Beach (1)"_s);
    EXPECT_EQ(item->siteLabel(), SiteNames::of(Site::instagram));
    EXPECT_EQ(item->thumbnailURL(), u"https://cdn.example.com/0.jpg"_s);
    EXPECT_EQ(item->resolved()->filenameHint, u"Beach (1)"_s);

    DownloadItem *second = items()[1];
    DownloadItem *third = items()[0];
    // The second job has no title, so its hint gives the name; the third has neither and takes the
    // site's name. The number is the job's place in the answer.
    EXPECT_EQ(second->title(), u"clip (2)"_s);
    EXPECT_EQ(second->intent(), DownloadIntent::video);
    EXPECT_EQ(third->title(), SiteNames::of(Site::instagram) + u" (3)"_s);
    EXPECT_EQ(third->intent(), DownloadIntent::image);
    for (const DownloadItem *extra : {second, third}) {
        EXPECT_EQ(extra->sourceURL(), post);
        EXPECT_EQ(extra->status(), S::queued);
        // Only the first item took a thumbnail from its job; the third job has an image address
        // too, but its item gets none here.
        EXPECT_FALSE(extra->thumbnailURL());
        EXPECT_EQ(extra->resolved()->title, extra->title());
    }
    EXPECT_EQ(transfers->waiting().at(first).job, *item->resolved());

    // Oldest first: the older pasted link, then job 2, then job 3.
    transfers->finish(first, Saved{store.filePath(u"Beach (1).jpg"_s)});
    // Each finish frees the only slot and transferOf() needs the next item to take it, so this
    // loop also proves the order of the starts.
    for (DownloadItem *next : {items()[2], second, third})
        transfers->finish(transferOf(next), Saved{store.filePath(next->title() + u".bin"_s)});
    EXPECT_TRUE(eventually([&] { return countStatus(S::completed) == 4; }));
    // The extras kept their jobs: only the two pasted links were resolved.
    EXPECT_EQ(resolver->calls().size(), 2);
}

TEST(Numbering, BaseTitleThenHintThenSiteName)
{
    const struct
    {
        QString title;
        std::optional<QString> hint;
        QString expected;
    } cases[] = {
        {u"Title"_s, u"hint"_s, u"Title (1)"_s},
        {QString(), u"hint"_s, u"hint (2)"_s},
        // A present but empty hint still wins over the site name.
        {QString(), u""_s, SiteLogic::sanitizeFilename(QString()) + u" (3)"_s},
        {QString(), std::nullopt, SiteNames::of(Site::instagram) + u" (4)"_s},
    };
    QList<ResolvedDownload> jobs;
    for (const auto &c : cases)
        jobs.append(job(c.title, MediaKind::image, {}, c.hint));
    // All four go in as one list because the number is the place in it: the second becomes "hint
    // (2)" although there is no "hint (1)".
    const QList<ResolvedDownload> named = DownloadManager::numbered(jobs);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(named[i].title, cases[i].expected) << i;
        // The hint is overwritten with the same numbered text, even where the job brought its own.
        EXPECT_EQ(named[i].filenameHint, cases[i].expected) << i;
    }
    // A list of one gets no number.
    EXPECT_EQ(DownloadManager::numbered({job(u"Solo"_s, MediaKind::video)})[0].title, u"Solo"_s);
}

TEST_F(QueueTest, OneJobTakesTheUnnumberedName)
{
    const QString link = u"https://example.com/single"_s;
    resolver->answer(link, {job(u"Some title"_s, MediaKind::video, {}, u"hinted"_s, Site::vimeo)});
    manager->enqueuePaste(link);
    DownloadItem *item = items().first();
    transferOf(item);
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(item->resolved()->title, u"Some title"_s);
    // The title wins over the job's own hint, "hinted", and replaces it.
    EXPECT_EQ(item->resolved()->filenameHint, u"Some title"_s);
    EXPECT_EQ(item->title(), u"Some title"_s);
    // The label follows the job's site, not the one the example.com link would give.
    EXPECT_EQ(item->siteLabel(), SiteNames::of(Site::vimeo));
}

TEST_F(QueueTest, SuccessSavesTheFileAndAnImageBecomesItsOwnThumbnail)
{
    resolver->answer(u"https://example.com/photo"_s,
                     {job(u"photo"_s, MediaKind::image, {u"https://cdn.example.com/p.jpg"_s})});
    // The image is queued without a thumbnail and the video with one, so that the end shows which
    // of them is changed.
    manager->enqueueHover(u"https://example.com/photo"_s, std::nullopt, DownloadIntent::image, std::nullopt);
    manager->enqueueHover(u"https://example.com/video"_s, u"https://example.com/cover.jpg"_s, DownloadIntent::video,
                          std::nullopt);
    DownloadItem *image = items()[1];
    DownloadItem *video = items()[0];
    const QString imagePath = store.filePath(u"飛梭/photo 1.jpg"_s);
    transfers->finish(transferOf(image), Saved{imagePath});
    transfers->finish(transferOf(video), Saved{store.filePath(u"v.mp4"_s)});
    EXPECT_TRUE(eventually([&] { return countStatus(S::completed) == 2; }));

    EXPECT_EQ(image->progress(), 1.0);
    EXPECT_EQ(image->filePath(), imagePath);
    EXPECT_EQ(image->filename(), u"photo 1.jpg"_s);
    EXPECT_EQ(image->detail(), QString());
    // The path is stored as a file URL in encoded form, so the space and the Chinese folder name
    // become percent escapes.
    EXPECT_EQ(image->thumbnailURL(), QUrl::fromLocalFile(imagePath).toString(QUrl::FullyEncoded));
    EXPECT_EQ(video->thumbnailURL(), u"https://example.com/cover.jpg"_s);
    // Only failures write to the log.
    EXPECT_TRUE(logMessages().isEmpty());
}

TEST_F(QueueTest, FailuresShowAndLogTheFriendlyTextAndStartTheNext)
{
    settings->setMaxConcurrent(1);
    // Here resolving succeeds but yields no jobs, which must end as a failure of its own kind.
    resolver->answer(u"https://example.com/empty"_s, {});
    resolver->fail(u"https://example.com/refused"_s, u"ERROR: HTTP Error 403: Forbidden"_s);
    const QStringList links = {u"https://example.com/empty"_s, u"https://example.com/refused"_s,
                               u"https://example.com/disk"_s, u"https://example.com/last"_s};
    for (const QString &link : links)
        manager->enqueuePaste(link);
    // Newest first: the first link is all[3] and the last is all[0].
    const QList<DownloadItem *> all = items();
    // The first two links fail before any transfer, so each of those runs must free the single
    // slot for this one to be reached. Of the two error lines only the last is shown.
    transfers->finish(transferOf(all[1]), PlatformError{"rename failed:\nNo space left on device"});
    const quint64 last = transferOf(all[0]);

    const QStringList expected = {FriendlyError::message(Copy::nothingFound),
                                  u"網站拒絕下載。可以試試開啟瀏覽器登入狀態。"_s, u"No space left on device"_s};
    for (int i = 0; i < 3; ++i) {
        const DownloadItem *item = all[3 - i];
        EXPECT_EQ(item->status(), S::failed) << i;
        EXPECT_EQ(item->errorMessage(), expected[i]) << i;
        EXPECT_EQ(item->detail(), QString()) << i;
    }
    // One line for each failure, in the order they happened, with the same text as on the items.
    EXPECT_EQ(logMessages(), expected);
    EXPECT_EQ(all[0]->status(), S::running);
    // A failure without any text still gives the item a message.
    transfers->finish(last, Failed{QString()});
    EXPECT_TRUE(eventually([&] { return all[0]->status() == S::failed; }));
    EXPECT_EQ(all[0]->errorMessage(), u"下載失敗，請檢查網路後重試。"_s);
}

TEST_F(QueueTest, TheTransferGetsTheFolderAndTheItemsFlag)
{
    manager->enqueuePaste(u"https://example.com/v"_s);
    DownloadItem *item = items().first();
    const quint64 serial = transferOf(item);
    const TransferStandIn::Call call = transfers->waiting().at(serial);
    EXPECT_EQ(call.directory, settings->downloadDirectory());
    // The flag must be the item's own and not a separate one, or cancelling the item would not
    // reach the transfer.
    EXPECT_EQ(call.cancel, item->cancelFlag());
    EXPECT_EQ(item->detail(), Copy::resolving);
    EXPECT_TRUE(manager->live()->holds(item->id()));

    // Without a cookie browser, or without yt-dlp, the resolver gets no cookie hook.
    settings->setCookieBrowser(CookieBrowser::chrome);
    // The first run was started before the setting changed and keeps "none"; this one sees Chrome.
    manager->enqueuePaste(u"https://example.com/w"_s);
    transferOf(items().first());
    const QList<ResolveCall> calls = resolver->calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].cookies, CookieBrowser::none);
    EXPECT_EQ(calls[1].cookies, CookieBrowser::chrome);
    EXPECT_FALSE(calls[0].cookieHeader);
    EXPECT_FALSE(calls[1].cookieHeader);
}

TEST_F(QueueTest, WithACookieBrowserAndYtDlpTheResolverGetsTheCookieHook)
{
    // Stand-in programs in a system folder, found by the installer after its
    // downloads (from no address) fail.
    const QString bin = store.filePath(u"bin"_s);
    QDir().mkpath(bin);
    for (const QString &name : {u"yt-dlp"_s, u"ffmpeg"_s}) {
        QFile program(bin + u'/' + name);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho 1.0\n");
        program.close();
        // Without the execute bit the system would refuse to run the script.
        program.setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    }
    ToolInstaller tools(ToolInstaller::Sources{QString(), QString(), QString(), {bin}});
    // Atomic because the probe thread sets it while this thread polls it.
    std::atomic<bool> probed = false;
    // The installer publishes through the GUI thread, so its loop turns while it works.
    std::thread probe([&] {
        tools.installIfNeeded();
        probed = true;
    });
    // Joining at once would block the GUI thread the installer needs, and each could wait for the
    // other. The loop turns until the work is done, and only then is the thread joined.
    eventually([&] { return probed.load(); }, 20000);
    probe.join();
    ASSERT_EQ(tools.ytDlpPath(), bin + u"/yt-dlp"_s);

    std::vector<std::tuple<QString, CookieBrowser, QString>> asked;
    // The hook keeps a reference to the list above, which is declared before the manager and so is
    // destroyed after it.
    parts.cookieHeader = [&asked](const QString &domain, CookieBrowser browser, const QString &ytDlp,
                                  const CancelFlag &) {
        asked.emplace_back(domain, browser, ytDlp);
        return std::optional<QString>(u"sessionid=1"_s);
    };
    DownloadManager withTools(settings.get(), &tools, parts);
    settings->setCookieBrowser(CookieBrowser::firefox);
    withTools.enqueuePaste(u"https://example.com/private"_s);
    transferOf(withTools.items().first());
    const QList<ResolveCall> calls = resolver->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].cookies, CookieBrowser::firefox);
    ASSERT_TRUE(calls[0].cookieHeader);
    EXPECT_EQ(calls[0].cookieHeader(u"example.com"_s), u"sessionid=1"_s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_tuple(u"example.com"_s, CookieBrowser::firefox, bin + u"/yt-dlp"_s));
    // A transfer is still waiting, and the manager and the tools are local to this test. The pool
    // must be idle before they go out of scope.
    transfers->shutdown();
    EXPECT_TRUE(eventually([] { return enginePool().activeThreadCount() == 0; }));
}

TEST_F(QueueTest, RunCallsFindNothingOnceTheGenerationMovedOrTheManagerIsGone)
{
    settings->setMaxConcurrent(1);
    manager->enqueuePaste(u"https://example.com/running"_s);
    manager->enqueuePaste(u"https://example.com/waiting"_s);
    // The newest item is still queued, so no run of its own changes it while the calls are made by
    // hand.
    DownloadItem *item = items().first();
    const QPointer<DownloadManager> live = manager.get();
    const QList<ResolvedDownload> jobs = {job(u"x"_s, MediaKind::video)};

    // Both the id and the generation must match. A new item is at generation 0, so a call with 1
    // finds nothing.
    EXPECT_TRUE(DownloadRun::snapshot(live, item->id(), 0));
    EXPECT_FALSE(DownloadRun::snapshot(live, item->id(), 1));
    EXPECT_FALSE(DownloadRun::snapshot(live, QUuid::createUuid(), 0));
    EXPECT_FALSE(DownloadRun::install(live, item->id(), 1, jobs));
    // An empty job list installs nothing, even with the right generation.
    EXPECT_FALSE(DownloadRun::install(live, item->id(), 0, {}));
    EXPECT_TRUE(DownloadRun::install(live, item->id(), 0, jobs));
    EXPECT_EQ(item->title(), u"x"_s);

    // Copied now, because the item must not be used once the manager is gone.
    const QUuid id = item->id();
    // The QPointer becomes null here, and the calls below must cope with that.
    manager.reset();
    EXPECT_FALSE(DownloadRun::snapshot(live, id, 0));
    EXPECT_FALSE(DownloadRun::install(live, id, 0, jobs));
    DownloadRun::update(live, id, 0, [](DownloadItem &) { ADD_FAILURE() << "applied without a manager"; });
    // Lets posted changes run, so a change wrongly sent by update() would report its failure now.
    EXPECT_TRUE(applied());
}

TEST_F(QueueTest, SnapshotsFromARunThreadWaitForTheGuiThread)
{
    manager->enqueuePaste(u"https://example.com/v"_s);
    DownloadItem *item = items().first();
    transferOf(item);
    const QPointer<DownloadManager> m = manager.get();
    // Written on the pool thread and read here only after the atomic flag is seen as true, which
    // also makes this value visible.
    std::optional<DownloadRun::Snap> seen;
    std::atomic<bool> done = false;
    startOnEnginePool([&] {
        seen = DownloadRun::snapshot(m, item->id(), 0);
        done = true;
    });
    // The snapshot is taken on the GUI thread while the pool thread waits for it, so this thread
    // must keep its loop turning and not simply block.
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->url, u"https://example.com/v"_s);
    EXPECT_EQ(seen->directory, settings->downloadDirectory());
    EXPECT_EQ(seen->cancel, item->cancelFlag());
    // The transfer had already begun, so the item holds its job and the snapshot carries it.
    EXPECT_TRUE(seen->resolved);
}

} // namespace

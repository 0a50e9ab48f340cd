#include "QueueHarness.h"

#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/MediaURLCleaning.h"
#include "sites/SiteLogic.h"

using namespace Qt::StringLiterals;

namespace {

using S = DownloadStatus;

TEST_F(QueueTest, PasteAcceptsPublicLinksAndSaysWhyOthersAreRefused)
{
    int activity = 0;
    QObject::connect(manager.get(), &DownloadManager::activity, [&] { ++activity; });
    // An upper-case scheme, no scheme and ftp count as malformed. The loopback and private network
    // addresses are well formed but blocked. Blanks around a link are trimmed.
    const struct
    {
        const char *text;
        std::optional<QString> error;
    } cases[] = {
        {"HTTPS://example.com/clip", Copy::badURL},     {"example.com/clip", Copy::badURL},
        {"ftp://example.com/clip", Copy::badURL},       {"http://127.0.0.1/clip", Copy::blockedURL},
        {"http://192.168.1.20/clip", Copy::blockedURL}, {"  https://example.com/clip \n", std::nullopt},
    };
    int queued = 0;
    for (const auto &c : cases) {
        const bool accepted = manager->enqueuePaste(QString::fromUtf8(c.text));
        EXPECT_EQ(accepted, !c.error) << c.text;
        // The accepted link comes after refused ones, so this also shows that a success clears the
        // old error.
        EXPECT_EQ(manager->pasteError(), c.error) << c.text;
        // The bool adds 0 or 1, so this is the expected count of both items and signals; a refused
        // link must cause neither.
        queued += accepted;
        EXPECT_EQ(items().size(), queued) << c.text;
        EXPECT_EQ(activity, queued) << c.text;
    }
    const DownloadItem *item = items().first();
    EXPECT_EQ(item->sourceURL(), SiteLogic::cleanMediaURL(u"https://example.com/clip"_s));
    EXPECT_EQ(item->title(), SiteNames::of(Site::generic));
    // The same link again is a second item.
    EXPECT_TRUE(manager->enqueuePaste(u"https://example.com/clip"_s));
    EXPECT_EQ(items().size(), 2);
}

TEST_F(QueueTest, KickFillsOnlyTheFreeSlotsOldestFirst)
{
    settings->setMaxConcurrent(2);
    for (int i = 0; i < 5; ++i)
        manager->enqueuePaste(u"https://example.com/v/%1"_s.arg(i));
    // Newest first: v/0 is at the bottom.
    const QList<DownloadItem *> all = items();
    const QList<S> expected = {S::queued, S::queued, S::queued, S::running, S::running};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[i]->status(), expected[i]) << i;

    // Three slots, two running: one start, the oldest queued item.
    settings->setMaxConcurrent(3);
    // An enqueue without images adds no item but makes the queue look for free slots, which brings
    // the new limit into effect.
    manager->enqueue({});
    EXPECT_EQ(all[2]->status(), S::running);
    EXPECT_EQ(all[1]->status(), S::queued);
    EXPECT_EQ(all[0]->status(), S::queued);

    // Lowering the limit stops nothing and starts nothing.
    settings->setMaxConcurrent(1);
    manager->enqueue({});
    EXPECT_EQ(countStatus(S::running), 3);

    // The end of a run starts the next oldest, once there is room again.
    settings->setMaxConcurrent(3);
    // Three were running, so this end leaves two for three slots: all[1] starts and all[0] must go
    // on waiting.
    transfers->finish(transferOf(all[4]), Saved{store.filePath(u"a.mp4"_s)});
    EXPECT_TRUE(eventually([&] { return all[1]->status() == S::running; }));
    EXPECT_EQ(all[4]->status(), S::completed);
    EXPECT_EQ(all[0]->status(), S::queued);
}

TEST_F(QueueTest, PickedImagesCarryTheirJobAndStartInPickedOrder)
{
    settings->setMaxConcurrent(1);
    // The entries differ in what they lack: the second has neither candidates nor a title, so its
    // name and its hint must come from its address.
    const QList<PageImage> picked = {
        {u"https://img.example.com/a.jpg"_s,
         {u"https://img.example.com/a.jpg"_s, u"https://img.example.com/a-big.jpg"_s},
         640,
         u"First"_s},
        {u"https://img.example.com/b.png"_s, {}, 0, QString()},
        {u"https://img.example.com/c.webp"_s, {u"https://img.example.com/c.webp"_s}, 0, u"Third"_s},
    };
    int activity = 0;
    QObject::connect(manager.get(), &DownloadManager::activity, [&] { ++activity; });
    manager->enqueue(picked);
    // One signal for the whole batch, not one for each image.
    EXPECT_EQ(activity, 1);
    ASSERT_EQ(items().size(), 3);
    // The first pick lies lowest in the list, which is why starting the oldest first keeps the
    // picked order.
    const DownloadItem *a = items()[2];
    const DownloadItem *b = items()[1];
    const DownloadItem *c = items()[0];
    EXPECT_EQ(c->title(), u"Third"_s);
    EXPECT_EQ(b->title(), SiteLogic::filenameStem(u"https://img.example.com/b.png"_s));

    ASSERT_TRUE(a->resolved());
    // The hint comes from a-big.jpg, the candidate at the end of the list, while the referer is
    // the picture's own address. The title does not replace the hint here, as it does for resolved
    // jobs.
    const ResolvedDownload expected(
        u"First"_s, Site::generic, MediaKind::image, picked[0].candidates,
        {{u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent)}, {u"Referer"_s, picked[0].url}}, std::nullopt,
        SiteLogic::filenameStem(u"https://img.example.com/a-big.jpg"_s), false);
    EXPECT_EQ(*a->resolved(), expected);
    EXPECT_EQ(b->resolved()->filenameHint, SiteLogic::filenameStem(picked[1].url));
    EXPECT_EQ(a->thumbnailURL(), picked[0].url);
    EXPECT_EQ(a->intent(), DownloadIntent::image);

    // A, then B, then C, each transfer given its preset job without resolving.
    for (const DownloadItem *next : {a, b, c}) {
        const quint64 serial = transferOf(next);
        EXPECT_EQ(transfers->waiting().at(serial).job.fileCandidates, next->resolved()->fileCandidates);
        // The slot freed in the round before is taken by this item alone.
        EXPECT_EQ(countStatus(S::running), 1);
        transfers->finish(serial, Saved{store.filePath(next->title() + u".jpg"_s)});
    }
    EXPECT_TRUE(eventually([&] { return countStatus(S::completed) == 3; }));
    EXPECT_TRUE(resolver->calls().isEmpty());
}

TEST_F(QueueTest, HoverTitlesFallBackToTheSiteName)
{
    const QString link = u"https://example.com/p/1"_s;
    // A title that tells nothing about the content counts as missing: the bare word for
    // "download", the link itself or a lone slash.
    const struct
    {
        std::optional<QString> title;
        QString expected;
    } cases[] = {
        {std::nullopt, SiteNames::of(Site::generic)},
        {u"下載"_s, SiteNames::of(Site::generic)},
        {u"https://example.com/p/1"_s, SiteNames::of(Site::generic)},
        {u"/"_s, SiteNames::of(Site::generic)},
        {u"Sunset"_s, u"Sunset"_s},
    };
    for (const auto &c : cases) {
        manager->enqueueHover(link, std::nullopt, DownloadIntent::video, c.title);
        // The same link adds a new item each time, and the newest is on top.
        EXPECT_EQ(items().first()->title(), c.expected) << c.title.value_or(u"(none)"_s).toStdString();
    }
}

TEST_F(QueueTest, HoverStateFindsTheNewestItemByRawOrCleanedAddress)
{
    // With one slot the second item stays queued, so the phase tells which of the two answered.
    settings->setMaxConcurrent(1);
    const QString raw = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ&feature=share&t=10"_s;
    const QString cleaned = SiteLogic::cleanMediaURL(raw);
    // If cleaning changed nothing, the lookups by raw and by cleaned address would be the same
    // test.
    ASSERT_NE(cleaned, raw);

    EXPECT_FALSE(manager->hoverState(raw));
    manager->enqueueHover(raw, std::nullopt, DownloadIntent::video, std::nullopt);
    DownloadItem *older = items().first();
    // A hovered link is stored as given, unlike a pasted one, so the lookup cannot compare the
    // stored text alone.
    EXPECT_EQ(older->sourceURL(), raw);
    for (const QString &asked : {raw, cleaned}) {
        const auto state = manager->hoverState(asked);
        ASSERT_TRUE(state) << asked.toStdString();
        EXPECT_EQ(state->phase, S::running);
    }
    // The run sets this text through the GUI thread, so it may arrive a little after the start.
    EXPECT_TRUE(eventually([&] { return manager->hoverState(raw)->message == Copy::resolving; }));

    // A newer item for the same video answers from now on.
    manager->enqueuePaste(cleaned);
    EXPECT_EQ(manager->hoverState(raw)->phase, S::queued);

    DownloadItem *newer = items().first();
    manager->cancel(newer);
    // The newest item answers even when it is cancelled and the older one still runs.
    EXPECT_EQ(manager->hoverState(raw)->phase, S::cancelled);
    EXPECT_EQ(manager->hoverState(raw)->message, QString());
    // The error message goes before the stage text.
    newer->setDetail(u"stage"_s);
    EXPECT_EQ(manager->hoverState(raw)->message, u"stage"_s);
    newer->setErrorMessage(u"boom"_s);
    newer->setFilePath(u"/tmp/x.mp4"_s);
    EXPECT_EQ(manager->hoverState(cleaned)->message, u"boom"_s);
    EXPECT_EQ(manager->hoverState(cleaned)->filePath, u"/tmp/x.mp4"_s);
    manager->cancel(older);
    EXPECT_FALSE(manager->hoverState(u"https://www.youtube.com/watch?v=aaaaaaaaaaa"_s));
}

TEST_F(QueueTest, CancelStopsTheRunWhoseEndStartsTheNextItem)
{
    for (int i = 0; i < 5; ++i)
        manager->enqueuePaste(u"https://example.com/v/%1"_s.arg(i));
    // Three run at first, all[4], all[3] and all[2]; the other two wait.
    const QList<DownloadItem *> all = items();
    DownloadItem *victim = all[3];
    const quint64 serial = transferOf(victim);
    // Taken before the cancel, so it is the flag that the running transfer was given.
    const auto flag = victim->cancelFlag();
    victim->setSpeedText(u"1 KB/s"_s);
    victim->setProgress(0.4);

    manager->cancel(victim);
    EXPECT_EQ(victim->status(), S::cancelled);
    EXPECT_EQ(victim->generation(), 1);
    EXPECT_TRUE(flag->isCancelled());
    EXPECT_EQ(victim->speedText(), QString());
    // The speed text is cleared, but the progress stays where the download stopped.
    EXPECT_EQ(victim->progress(), 0.4);
    // The cancel itself starts nothing: the cancelled run still holds its slot.
    EXPECT_EQ(all[1]->status(), S::queued);
    // The stand-in ends on its stop; the run posts nothing, and its end starts the oldest queued item.
    EXPECT_TRUE(eventually([&] { return all[1]->status() == S::running; }));
    EXPECT_FALSE(transfers->waiting().count(serial));
    EXPECT_EQ(victim->status(), S::cancelled);
    EXPECT_EQ(all[0]->status(), S::queued);
    EXPECT_FALSE(manager->live()->holds(victim->id()));
}

// With one download at a time the freed slot is taken when the cancelled run
// has ended, with no other start trigger, and never while it still runs (here
// its transfer is past its last check, so it runs on until the test ends it).
TEST_F(QueueTest, WithOneAtATimeTheNextStartsOnlyAfterTheCancelledRunEnded)
{
    // Both rounds use the same manager; the second adds an enqueue while the cancelled run is
    // still busy.
    for (const bool enqueueMeanwhile : {false, true}) {
        SCOPED_TRACE(enqueueMeanwhile ? "an enqueue while the cancelled run winds down" : "no other trigger");
        settings->setMaxConcurrent(1);
        // A transfer that starts deaf goes on after a cancel until finish() ends it. Deafness is
        // switched off once the first one waits, so it does not apply to the next.
        transfers->setDeaf(true);
        manager->enqueuePaste(u"https://example.com/v/running"_s);
        manager->enqueuePaste(u"https://example.com/v/next"_s);
        DownloadItem *running = items()[1];
        DownloadItem *next = items()[0];
        const quint64 first = transferOf(running);
        transfers->setDeaf(false);

        manager->cancel(running);
        EXPECT_EQ(next->status(), S::queued);
        if (enqueueMeanwhile) {
            // No item has the running status now, so a count by status would start the next one
            // here. The cancelled run must still count as using the slot.
            manager->enqueue({});
            EXPECT_EQ(next->status(), S::queued);
        }
        // The old run even brings a file, but its item must stay cancelled.
        transfers->finish(first, Saved{store.filePath(u"late.mp4"_s)});
        const quint64 second = transferOf(next);
        EXPECT_EQ(running->status(), S::cancelled);

        // The next transfer started after the cancelled one had ended.
        const auto events = transfers->events();
        // Finds an event in the local copy of the log; both positions come from that one list and
        // can therefore be compared.
        const auto at = [&](TransferStandIn::Event::Kind kind, quint64 serial) {
            return std::find_if(events.cbegin(), events.cend(),
                                [&](const auto &e) { return e.kind == kind && e.serial == serial; });
        };
        ASSERT_NE(at(TransferStandIn::Event::end, first), events.cend());
        EXPECT_LT(at(TransferStandIn::Event::end, first), at(TransferStandIn::Event::start, second));
        // The highest number of transfers that ran together, over both rounds.
        EXPECT_EQ(transfers->mostAtOnce(), 1u);

        transfers->finish(second, Saved{store.filePath(u"next.mp4"_s)});
        EXPECT_TRUE(eventually([&] { return next->status() == S::completed; }));
        // Takes away the completed item. The cancelled one stays, but the next round's two items
        // go on top of it, at 1 and 0 again.
        manager->clearCompleted();
    }
}

TEST_F(QueueTest, LateChangesOfAnAbandonedRunAreDropped)
{
    transfers->setDeaf(true);
    manager->enqueuePaste(u"https://example.com/v/cancelled"_s);
    manager->enqueuePaste(u"https://example.com/v/retried"_s);
    DownloadItem *cancelled = items()[1];
    DownloadItem *retried = items()[0];
    const quint64 first = transferOf(cancelled);
    // Both old runs are now at generation 0 and will outlive the cancel and the retry below.
    const quint64 second = transferOf(retried);

    manager->cancel(cancelled);
    manager->retry(retried);
    EXPECT_EQ(retried->generation(), 1);
    transfers->setDeaf(false);
    // The retried item starts a new run at once; the old one is still busy.
    const quint64 rerun = transferOf(retried);
    EXPECT_NE(rerun, second);

    // Both old runs come back late: one with a file, one with a failure.
    transfers->finish(first, Saved{store.filePath(u"late.mp4"_s)});
    transfers->finish(second, Failed{u"late failure"_s});
    EXPECT_TRUE(eventually([&] { return transfers->waiting().size() == 1; }));
    // Both old runs have ended (only the rerun's thread is busy) and what they posted is applied.
    EXPECT_TRUE(eventually([] { return enginePool().activeThreadCount() == 1; }));
    EXPECT_TRUE(applied());
    EXPECT_EQ(cancelled->status(), S::cancelled);
    EXPECT_FALSE(cancelled->filePath());
    EXPECT_EQ(retried->status(), S::running);
    EXPECT_FALSE(retried->errorMessage());
    // The dropped failure must not be logged either, and without an entry there is no log file.
    EXPECT_FALSE(QFile::exists(AppPaths::logFile()));

    // A direct post under the old generation is dropped too.
    DownloadRun::update(manager.get(), retried->id(), 0, [](DownloadItem &item) { item.setTitle(u"stale"_s); });
    EXPECT_TRUE(applied());
    EXPECT_NE(retried->title(), u"stale"_s);

    // The counterpart: a result of the current generation does arrive.
    transfers->finish(rerun, Saved{store.filePath(u"fresh.mp4"_s)});
    EXPECT_TRUE(eventually([&] { return retried->status() == S::completed; }));
    EXPECT_EQ(retried->filePath(), store.filePath(u"fresh.mp4"_s));
}

TEST_F(QueueTest, RetryOfACompletedItemKeepsItsJobAndLooks)
{
    manager->enqueuePaste(u"https://example.com/pic"_s);
    DownloadItem *item = items().first();
    const quint64 first = transferOf(item);
    // Changed only after the first run has resolved, which the waiting transfer proves.
    resolver->answer(u"https://example.com/pic"_s, {});
    transfers->finish(first, Saved{store.filePath(u"one.mp4"_s)});
    EXPECT_TRUE(eventually([&] { return item->status() == S::completed; }));
    item->setThumbnailURL(u"https://example.com/t.jpg"_s);
    const QString title = item->title();
    const auto oldFlag = item->cancelFlag();

    manager->retry(item);
    // Retry gives the item a new flag and leaves the old one cancelled, so nothing started with
    // the old one is set going again.
    EXPECT_TRUE(oldFlag->isCancelled());
    EXPECT_FALSE(item->cancelFlag()->isCancelled());
    // The path belonged to the old result and is cleared, while the title, the file name and the
    // thumbnail stay for display.
    EXPECT_FALSE(item->filePath());
    EXPECT_EQ(item->title(), title);
    EXPECT_EQ(item->filename(), u"one.mp4"_s);
    EXPECT_EQ(item->thumbnailURL(), u"https://example.com/t.jpg"_s);
    EXPECT_EQ(item->status(), S::running);
    EXPECT_EQ(item->progress(), 0);
    // Resolving again would now give nothing; the kept job goes straight to the transfer.
    transfers->finish(transferOf(item), Saved{store.filePath(u"two.mp4"_s)});
    EXPECT_TRUE(eventually([&] { return item->status() == S::completed; }));
    EXPECT_EQ(resolver->calls().size(), 1);
}

TEST_F(QueueTest, ClearCompletedRemovesOnlyCompletedItemsKeepingOrder)
{
    settings->setMaxConcurrent(2);
    for (int i = 0; i < 5; ++i)
        manager->enqueuePaste(u"https://example.com/v/%1"_s.arg(i));
    QList<DownloadItem *> all = items();
    // Two slots are taken by all[4] and all[3], so this item is cancelled while waiting.
    manager->cancel(all[0]);
    const QList<DownloadItem *> before = items();
    manager->clearCompleted();
    // Nothing is completed yet, and a cancelled item does not count as such.
    EXPECT_EQ(items(), before);

    transfers->finish(transferOf(all[4]), Saved{store.filePath(u"a.mp4"_s)});
    transfers->finish(transferOf(all[3]), Failed{u"nope"_s});
    EXPECT_TRUE(eventually([&] { return all[4]->status() == S::completed && all[3]->status() == S::failed; }));
    // The two items left over, all[2] and all[1], are still queued or running.
    EXPECT_TRUE(manager->hasActive());
    manager->clearCompleted();
    // Only all[4] is gone; the failed and the cancelled item stay in their places.
    EXPECT_EQ(items(), (QList<DownloadItem *>{all[0], all[1], all[2], all[3]}));
    EXPECT_EQ(manager->model()->rowCount(), 4);
}

TEST_F(QueueTest, HasActiveWhileAnythingIsQueuedOrRunning)
{
    EXPECT_FALSE(manager->hasActive());
    manager->enqueuePaste(u"https://example.com/v/1"_s);
    EXPECT_TRUE(manager->hasActive());
    manager->cancel(items().first());
    // This goes by the item's status, which changes at once, even if the cancelled run is still
    // winding down.
    EXPECT_FALSE(manager->hasActive());
}

} // namespace

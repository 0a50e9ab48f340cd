#include "engine/CancelFlag.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadListModel.h"
#include "engine/LiveWork.h"
#include "settings/Copy.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DownloadItem, ThumbnailStartsAsAnHttpHintOnly)
{
    const struct
    {
        std::optional<QString> hint;
        std::optional<QString> thumbnail;
    } cases[] = {
        {u"https://img.example.com/a.jpg"_s, u"https://img.example.com/a.jpg"_s},
        {u"http://img.example.com/a.jpg"_s, u"http://img.example.com/a.jpg"_s},
        {u"HTTPS://img.example.com/a.jpg"_s, std::nullopt},
        {u"data:image/png;base64,AAAA"_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const DownloadItem item(u"https://example.com/p"_s, c.hint, DownloadIntent::image, u"t"_s, Site::generic);
        EXPECT_EQ(item.thumbnailURL(), c.thumbnail) << c.hint.value_or(u"(none)"_s).toStdString();
        EXPECT_EQ(item.hintImageURL(), c.hint);
    }
}

TEST(DownloadItem, StartsQueuedAndEmpty)
{
    const DownloadItem item(u"https://x.com/a/status/1"_s, std::nullopt, DownloadIntent::post, u"X"_s, Site::x);
    const DownloadItem other(u"https://x.com/a/status/1"_s, std::nullopt, DownloadIntent::post, u"X"_s, Site::x);
    EXPECT_NE(item.id(), other.id());
    EXPECT_EQ(item.generation(), 0);
    EXPECT_FALSE(item.cancelFlag()->isCancelled());
    EXPECT_EQ(item.status(), DownloadStatus::queued);
    EXPECT_EQ(item.statusLabel(), Copy::statusQueued);
    EXPECT_EQ(item.siteLabel(), SiteNames::of(Site::x));
    EXPECT_EQ(item.progress(), 0);
    EXPECT_TRUE(item.filename().isEmpty() && item.speedText().isEmpty() && item.detail().isEmpty());
    EXPECT_FALSE(item.errorMessage() || item.filePath() || item.resolved());
}

TEST(DownloadItem, RowTextsShowAddressesWithoutUserOrPassword)
{
    DownloadItem item(u"https://example.com/v"_s, std::nullopt, DownloadIntent::video,
                      u"https://user:secret@example.com/v"_s, Site::generic);
    EXPECT_EQ(item.title(), u"https://example.com/v"_s);
    item.setTitle(u"clip from http://a:b@cdn.example.com/c.mp4"_s);
    item.setDetail(u"ftp://u@files.example.com/f"_s);
    item.setErrorMessage(u"ERROR: Unable to download https://user:secret@example.com/v?x=1"_s);
    EXPECT_EQ(item.title(), u"clip from http://cdn.example.com/c.mp4"_s);
    EXPECT_EQ(item.detail(), u"ftp://files.example.com/f"_s);
    EXPECT_EQ(item.errorMessage(), u"ERROR: Unable to download https://example.com/v?x=1"_s);
    item.setErrorMessage(std::nullopt);
    EXPECT_EQ(item.errorMessage(), std::nullopt);
}

TEST(DownloadItem, EverySetterAnnouncesAlsoAnEqualValue)
{
    DownloadItem item(u"https://example.com/p"_s, std::nullopt, DownloadIntent::video, u"t"_s, Site::generic);
    const struct
    {
        const char *signal;
        std::function<void()> setSame;
    } cases[] = {
        {SIGNAL(titleChanged()), [&] { item.setTitle(item.title()); }},
        {SIGNAL(filenameChanged()), [&] { item.setFilename(item.filename()); }},
        {SIGNAL(siteLabelChanged()), [&] { item.setSiteLabel(item.siteLabel()); }},
        {SIGNAL(statusChanged()), [&] { item.setStatus(item.status()); }},
        {SIGNAL(progressChanged()), [&] { item.setProgress(item.progress()); }},
        {SIGNAL(speedTextChanged()), [&] { item.setSpeedText(item.speedText()); }},
        {SIGNAL(detailChanged()), [&] { item.setDetail(item.detail()); }},
        {SIGNAL(errorMessageChanged()), [&] { item.setErrorMessage(item.errorMessage()); }},
        {SIGNAL(filePathChanged()), [&] { item.setFilePath(item.filePath()); }},
        {SIGNAL(thumbnailURLChanged()), [&] { item.setThumbnailURL(item.thumbnailURL()); }},
    };
    for (const auto &c : cases) {
        QSignalSpy spy(&item, c.signal);
        c.setSame();
        EXPECT_EQ(spy.count(), 1) << c.signal;
    }
}

TEST(DownloadStatus, Labels)
{
    const std::pair<DownloadStatus, QString> cases[] = {
        {DownloadStatus::queued, u"等待中"_s},    {DownloadStatus::running, u"下載中"_s},
        {DownloadStatus::completed, u"完成"_s},   {DownloadStatus::failed, u"失敗"_s},
        {DownloadStatus::cancelled, u"已取消"_s},
    };
    for (const auto &[status, text] : cases)
        EXPECT_EQ(label(status), text);
}

TEST(CancelFlag, SetOnceAndNeverCleared)
{
    CancelFlag flag;
    EXPECT_FALSE(flag.isCancelled());
    flag.cancel();
    flag.cancel();
    EXPECT_TRUE(flag.isCancelled());

    DownloadItem item(u"https://example.com/p"_s, std::nullopt, DownloadIntent::video, u"t"_s, Site::generic);
    const auto old = item.cancelFlag();
    old->cancel();
    item.renewCancelFlag();
    EXPECT_TRUE(old->isCancelled());
    EXPECT_FALSE(item.cancelFlag()->isCancelled());
}

TEST(LiveWork, StopReachesBothAndARunRemovesOnlyItsOwnEntry)
{
    LiveWork live;
    const QUuid id = QUuid::createUuid();
    int runnerStops = 0;
    int loaderCancels = 0;
    const LiveWork::Token oldRun = live.putRunner(id, [&] { ++runnerStops; });
    live.putLoader(id, [&] { ++loaderCancels; });
    live.stop(id);
    live.stop(QUuid::createUuid());
    EXPECT_EQ(runnerStops, 1);
    EXPECT_EQ(loaderCancels, 1);

    // A retried run registers under the same id; the old run's removal leaves it.
    int newStops = 0;
    const LiveWork::Token newRun = live.putRunner(id, [&] { ++newStops; });
    live.removeRunner(id, oldRun);
    live.stop(id);
    EXPECT_EQ(newStops, 1);
    EXPECT_EQ(runnerStops, 1);
    live.removeRunner(id, newRun);
    EXPECT_TRUE(live.holds(id)); // the loader is still there
}

TEST(LiveWork, AStopMayRemoveItsOwnEntry)
{
    // A stop call that unregisters (as a run ending at once would) takes the lock itself.
    LiveWork live;
    const QUuid id = QUuid::createUuid();
    LiveWork::Token token = 0;
    token = live.putRunner(id, [&] { live.removeRunner(id, token); });
    live.stop(id);
    EXPECT_FALSE(live.holds(id));
}

TEST(DownloadListModel, RowsFollowTheItems)
{
    int argc = 1;
    char name[] = "records";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    DownloadListModel model;
    DownloadItem older(u"https://example.com/1"_s, std::nullopt, DownloadIntent::video, u"one"_s, Site::generic);
    DownloadItem newer(u"https://example.com/2"_s, std::nullopt, DownloadIntent::video, u"two"_s, Site::generic);
    model.insertAtTop(&older);
    model.insertAtTop(&newer);
    ASSERT_EQ(model.rowCount(), 2);
    const auto roles = model.roleNames();
    EXPECT_EQ(model.data(model.index(0), roles.key("title")).toString(), u"two"_s);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    older.setProgress(0.5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{roles.key("progress")});
    EXPECT_EQ(model.data(model.index(1), roles.key("progress")).toDouble(), 0.5);
    older.setStatus(DownloadStatus::completed);
    EXPECT_EQ(model.data(model.index(1), roles.key("statusLabel")).toString(), u"完成"_s);

    const QList<DownloadItem *> removed = model.removeIf(
        [](const DownloadItem &item) { return item.status() == DownloadStatus::completed; });
    EXPECT_EQ(removed, QList<DownloadItem *>{&older});
    EXPECT_EQ(model.rowCount(), 1);
    older.setTitle(u"gone"_s);
    EXPECT_EQ(changed.count(), 2); // the status change, nothing after removal
}

} // namespace

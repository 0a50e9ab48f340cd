// Pasted links of each kind (a social post, an image file, a video page)
// travel the whole road into named files in the download folder, each
// announced by a notification.
#include "RoadHarness.h"

#include "engine/test_transfer_tsan.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

using S = DownloadStatus;

TEST_F(RoadTest, EachKindOfLinkEndsAsANamedFileWithANotice)
{
    // A post on X: the embed answer names two photos, which become two items.
    server->routeFixture(u"cdn.syndication.twimg.com"_s, u"/tweet-result"_s, u"parsers/x_photos.json"_s);
    for (const QString &photo : {u"/media/GfA1bC2dE3fG4hI"_s, u"/media/GfA1bC2dE3fG4hJ"_s}) {
        server->route(u"pbs.twimg.com"_s, photo, jpegResponse(40000));
        server->route(u"pbs.twimg.com"_s, photo + u".jpg"_s, jpegResponse(40000));
    }
    // A picture file, fetched directly.
    imageRoute(u"/photos/harbour.jpg"_s, jpegResponse(25000));
    // A video page that only yt-dlp reads (here the video file itself).
    server->route(mediaHost, u"/clips/beach.mp4"_s, clipResponse());

    const QStringList links = {u"https://x.com/example/status/1869876543210987654"_s,
                               u"https://media.example.com/photos/harbour.jpg"_s,
                               u"https://media.example.com/clips/beach.mp4"_s};
    for (const QString &link : links)
        ASSERT_TRUE(paste(link));
    ASSERT_TRUE(waitFor([&] { return manager->items().size() == 4; }));
    const QList<DownloadItem *> items = manager->items();
    for (const DownloadItem *item : items) {
        ASSERT_TRUE(settle(item, 120000)) << item->title().toStdString();
        EXPECT_EQ(item->status(), S::completed)
            << item->sourceURL().toStdString() << ": " << item->errorMessageText().toStdString();
    }

    QStringList names;
    for (const DownloadItem *item : items) {
        ASSERT_TRUE(item->filePath());
        const QFileInfo file(*item->filePath());
        EXPECT_EQ(file.path(), downloads());
        EXPECT_TRUE(file.isFile());
        names << file.fileName();
    }
    names.sort();
    const QStringList files = folderEntries();
    EXPECT_EQ(files, names);
    EXPECT_TRUE(files.contains(u"harbour.jpg"_s)) << files.join(u", "_s).toStdString();
    EXPECT_TRUE(files.contains(u"beach.mp4"_s)) << files.join(u", "_s).toStdString();
    EXPECT_EQ(QFileInfo(downloads() + u"/beach.mp4"_s).size(), QFileInfo(clipFile()).size());
    EXPECT_EQ(QFileInfo(downloads() + u"/harbour.jpg"_s).size(), 25000);
    EXPECT_EQ(files.filter(u".jpg"_s).size(), 3);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u", "_s).toStdString();

    // One notice for each finished file, naming it.
    ASSERT_TRUE(waitFor([] { return noticeBodies().size() >= 4; }, 10000));
    for (const QString &name : names)
        EXPECT_TRUE(noticeBodies().contains(u"下載完成："_s + name)) << name.toStdString();
}

} // namespace

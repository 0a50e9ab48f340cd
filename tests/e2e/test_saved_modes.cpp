// A saved file gets the mode any file the user makes gets (0666 under the
// umask) on both roads, whatever private mode its temporary or staging copy
// had; the yt-dlp road's staging folder is the user's alone while it runs.
#include "RoadHarness.h"

#include "engine/test_transfer_tsan.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(RoadTest, SavedFilesFollowTheUmaskOnBothRoads)
{
    FixtureServer::Response clip = clipResponse();
    // Slow enough that the staging folder is seen while the run goes on.
    clip.chunkSize = 64000;
    clip.chunkDelaySeconds = 0.05;
    for (const QString &name : {u"quay"_s, u"dock"_s})
        imageRoute(u"/photos/"_s + name + u".jpg"_s, jpegResponse(25000));
    for (const QString &name : {u"pier"_s, u"wharf"_s})
        server->route(mediaHost, u"/clips/"_s + name + u".mp4"_s, clip);

    const struct
    {
        mode_t umask;
        QString link;
        QString name;
        mode_t expected;
    } cases[] = {
        {022, u"https://media.example.com/photos/quay.jpg"_s, u"quay.jpg"_s, 0644},
        {002, u"https://media.example.com/clips/pier.mp4"_s, u"pier.mp4"_s, 0664},
        {027, u"https://media.example.com/photos/dock.jpg"_s, u"dock.jpg"_s, 0640},
        {077, u"https://media.example.com/clips/wharf.mp4"_s, u"wharf.mp4"_s, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString() + " umask " + std::to_string(c.umask));
        const mode_t before = ::umask(c.umask);
        DownloadItem *item = paste(c.link);
        ASSERT_TRUE(item);
        mode_t staging = 0;
        const bool settledInTime = waitFor(
            [&] {
                // The folder can go between the listing and the stat: a
                // failed stat says nothing about the mode it had.
                for (const QString &name : folderEntries())
                    if (name.startsWith(u".vrl-"_s))
                        if (const mode_t mode = modeOf(downloads() + u'/' + name); mode != 0)
                            staging = mode;
                return settled(item);
            },
            120000);
        ::umask(before);
        ASSERT_TRUE(settledInTime);
        ASSERT_EQ(item->status(), DownloadStatus::completed) << item->errorMessageText().toStdString();
        ASSERT_TRUE(item->filePath());
        EXPECT_EQ(QFileInfo(*item->filePath()).fileName(), c.name);
        EXPECT_EQ(modeOf(*item->filePath()), c.expected);
        if (c.link.endsWith(u".mp4"_s)) {
            EXPECT_EQ(staging, mode_t(0700));
        }
    }
}

} // namespace

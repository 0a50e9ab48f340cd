// A quit in the middle of a yt-dlp run leaves no staging folder behind: the
// stop at quit returns only once the run has removed it. The stop is for good,
// so this program holds nothing else.
#include "RoadHarness.h"

#include "engine/YtDlpRunner.h"
#include "engine/test_transfer_tsan.h"

using namespace Qt::StringLiterals;

namespace {

TEST_F(RoadTest, QuitDuringARunRemovesItsStagingFolder)
{
    FixtureServer::Response clip = clipResponse();
    clip.chunkSize = 2000;
    clip.chunkDelaySeconds = 0.2;
    server->route(mediaHost, u"/clips/slow.mp4"_s, clip);
    const auto staged = [&] {
        for (const QString &name : folderEntries())
            if (name.startsWith(u".vrl-"_s) && !QDir(downloads() + u'/' + name).isEmpty())
                return true;
        return false;
    };

    DownloadItem *item = paste(u"https://media.example.com/clips/slow.mp4"_s);
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitFor([&] { return staged() || settled(item); }, 90000));
    ASSERT_EQ(item->status(), DownloadStatus::running);

    // As the quit does: cancel what runs, then wait for the runs.
    manager->cancel(item);
    YtDlpRunner::stopAll();
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(u", "_s).toStdString();
}

} // namespace

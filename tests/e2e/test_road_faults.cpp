// Faults on the download road: each ends with the item failed with its
// friendly text, or cancelled, and nothing half-written in the download
// folder, no temporary download and no yt-dlp staging folder left behind.
#include "RoadHarness.h"

#include "engine/test_transfer_tsan.h"
#include "settings/Copy.h"
#include "support/ProcessStat.h"


#include <csignal>
#include <sys/resource.h>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using S = DownloadStatus;
using Response = FixtureServer::Response;

const QString videoLink = u"https://media.example.com/clips/beach.mp4"_s;

// The response is taken by value, so only the copy is slowed and the caller's stays as it was. The
// pace decides how long a test has to step in: 1,000,000 bytes in chunks of 10,000 make 100
// chunks, about ten seconds at 0.1 s each.
Response slowly(Response response, int chunk, double delay)
{
    response.chunkSize = chunk;
    response.chunkDelaySeconds = delay;
    return response;
}

// The children of this process whose command is yt-dlp.
QList<pid_t> ytDlpChildren()
{
    QList<pid_t> out;
    for (const pid_t pid : processIds())
        if (const auto stat = processStat(pid); stat && stat->parent() == getpid() && stat->name == "yt-dlp")
            out << pid;
    return out;
}

// Adds the two halves of a fault check to the road fixture: failure() drives one link to its
// failed end, and expectClean() then looks for remains. Both report without ending the test, so a
// caller carries on after a mismatch.
class FaultTest : public RoadTest
{
protected:
    // Pastes the link and waits until the item has failed; its text.
    QString failure(const QString &link, int ms = 60000)
    {
        DownloadItem *item = paste(link);
        // EXPECT rather than ASSERT, because a fatal check can't be used in a function that
        // returns a value. That is why a null item needs its own way out below.
        EXPECT_TRUE(item && settle(item, ms)) << link.toStdString();
        if (!item)
            return {};
        EXPECT_EQ(item->status(), S::failed) << link.toStdString();
        EXPECT_FALSE(item->filePath());
        return item->errorMessageText();
    }

    void expectClean(const char *what)
    {
        // An item can show its end state while its worker is still tidying up, so the folders are
        // looked at only once the pool is idle. qWaitFor keeps the event loop turning, which lets
        // workers that wait on this thread finish.
        EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 60000)) << what;
        EXPECT_TRUE(folderEntries().isEmpty()) << what << ": " << folderEntries().join(u", "_s).toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << what << ": " << leftovers().join(u", "_s).toStdString();
    }
};

TEST_F(FaultTest, BrokenAnswersFailTheItemWithTheirText)
{
    Response reset = jpegResponse(400000);
    // The connection drops after 50,000 of the 400,000 bytes, so a partial file has had the chance
    // to form.
    reset.resetAfter = 50000;
    Response missing = textResponse("<html>server error</html>", 500);
    const struct
    {
        const char *name;
        std::function<void(const QString &path)> serve;
        QString text; // contained in the failure's text
    } cases[] = {
        {"reset mid-body", [&](const QString &path) { imageRoute(path, reset); }, u"Connection reset"_s},
        {"status 500", [&](const QString &path) { imageRoute(path, missing); }, u"HTTP 500"_s},
        {"redirect loop",
         [](const QString &path) {
             // The two redirects point at each other: /faults/3.jpg leads to /loop/b.jpg, which
             // leads back to /faults/3.jpg.
             imageRoute(path, jpegResponse(10));
             server->redirect(mediaHost, path, u"https://media.example.com/loop/b.jpg"_s);
             server->redirect(mediaHost, u"/loop/b.jpg"_s, u"https://media.example.com"_s + path);
         },
         u"redirects"_s},
        {"redirect to a private address",
         [](const QString &path) {
             // A plain connection error would not pass here: the text expected is the one for a
             // blocked URL.
             imageRoute(path, jpegResponse(10));
             server->redirect(mediaHost, path, u"http://192.168.1.20/photo.jpg"_s);
         },
         Copy::blockedURL},
        {"an error page instead of the picture",
         [&](const QString &path) { imageRoute(path, textResponse("<!doctype html><p>login")); }, Copy::nothingFound},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a path of its own, from /faults/1.jpg upwards, so no route set for an
        // earlier case can answer a later one.
        const QString path = u"/faults/"_s + QString::number(++n) + u".jpg"_s;
        c.serve(path);
        const QString text = failure(u"https://media.example.com"_s + path);
        EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
        expectClean(c.name);
    }

    // yt-dlp meets a 500: its error line, as the friendly fallback keeps it.
    server->route(mediaHost, u"/clips/beach.mp4"_s, missing);
    const QString text = failure(videoLink);
    EXPECT_TRUE(text.contains(u"500"_s)) << text.toStdString();
    expectClean("yt-dlp and status 500");
}

TEST_F(FaultTest, AStalledDownloadGivesUpAfterTheNoDataLimit)
{
    Response stall = jpegResponse(300000);
    stall.stallAfter = 40000;
    // The silence outlasts the 90 seconds the test waits, so the failure has to come from the
    // application's own limit and not from the server ending the stall.
    stall.stallSeconds = 120;
    imageRoute(u"/faults/stall.jpg"_s, stall);
    const QString text = failure(u"https://media.example.com/faults/stall.jpg"_s, 90000);
    EXPECT_FALSE(text.isEmpty());
    expectClean("stall");
}

TEST_F(FaultTest, AFullDiskLeavesNothingBehind)
{
    // The file-size limit stands in for a full disk: writes past it fail
    // with EFBIG instead of a signal. yt-dlp inherits it.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal would kill the process at the first write past the limit. An ignored
    // signal stays ignored in programs started from here, so yt-dlp gets the write error too.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. Keeping the hard one lets an unprivileged process raise the
    // soft limit again afterwards. At 102,400 bytes it is about a twentieth of the 2 MiB picture.
    small.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    imageRoute(u"/big/panorama.jpg"_s, jpegResponse(2 * 1024 * 1024));
    // The body is given as a size and a fill byte, since this process could not write a 3 MiB file
    // while the limit holds.
    Response bigClip;
    bigClip.size = 3 * 1024 * 1024;
    bigClip.fill = 'v';
    bigClip.headers.insert(u"Content-Type"_s, u"video/mp4"_s);
    server->route(mediaHost, u"/clips/long.mp4"_s, bigClip);
    const QString direct = failure(u"https://media.example.com/big/panorama.jpg"_s);
    const QString ytDlp = failure(u"https://media.example.com/clips/long.mp4"_s);

    // Restored before the results are checked, so that test output and later tests are not held to
    // the small limit. No fatal check stands between setting the limit and this line.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(direct.contains(u"File too large"_s)) << direct.toStdString();
    EXPECT_TRUE(ytDlp.contains(u"File too large"_s)) << ytDlp.toStdString();
    expectClean("full disk");
}

TEST_F(FaultTest, YtDlpKilledWhileItRuns)
{
    server->route(mediaHost, u"/clips/beach.mp4"_s, slowly(clipResponse(), 4000, 0.1));
    DownloadItem *item = paste(videoLink);
    // Waiting for settled() as well ends the wait at once if the item finishes early; the count of
    // children below then fails instead of the wait running out.
    ASSERT_TRUE(waitFor([&] { return item->progress() > 0 || settled(item); }));
    const QList<pid_t> children = ytDlpChildren();
    // Fatal, because the kill needs exactly one target and first() needs a list that isn't empty.
    ASSERT_EQ(children.size(), 1);
    ::kill(children.first(), SIGKILL);
    ASSERT_TRUE(settle(item));
    // The kill came from outside and not through the manager, so the item must count as failed,
    // not cancelled.
    EXPECT_EQ(item->status(), S::failed);
    EXPECT_FALSE(item->errorMessageText().isEmpty());
    expectClean("yt-dlp killed");
}

// Cancel while the item is resolving, downloading directly, running yt-dlp
// and converting yt-dlp's file to H.264; a retry then finishes the same item
// into one file.
TEST_F(FaultTest, CancelAndRetryInEachStage)
{
    // Files in another codec that yt-dlp keeps as they are, so the road
    // converts them: a long one to cancel in, a short one for the retry.
    const QString longFile = root->filePath(u"media/long.mkv"_s), shortFile = root->filePath(u"media/short.mkv"_s);
    // At 30 frames a second the long file has 1,200 large frames to convert, which leaves time to
    // cancel, and the short one only 60 small ones.
    for (const auto &[file, size, seconds] :
         {std::tuple{longFile, u"1280x720"_s, u"40"_s}, std::tuple{shortFile, u"320x240"_s, u"2"_s}})
        ASSERT_TRUE(ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size="_s + size + u":rate=30"_s, u"-t"_s, seconds,
                            u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"5"_s, file}));
    const auto served = [](const QString &file) {
        Response r;
        r.file = file;
        r.headers.insert(u"Content-Type"_s, u"video/x-matroska"_s);
        return r;
    };

    Response slowPage = textResponse("<html><body>photo</body></html>");
    slowPage.delaySeconds = 4;
    // For each stage, slow() sets the route before the paste, reached() tells when to cancel,
    // fast() replaces the route before the retry, and file is the one name expected at the end.
    const struct
    {
        const char *stage;
        QString link;
        std::function<void()> slow;
        std::function<bool(const DownloadItem *)> reached;
        std::function<void()> fast;
        QString file;
    } stages[] = {
        {"resolving", u"https://media.example.com/stage/one.jpg"_s,
         [&] {
             server->route(mediaHost, u"/stage/one.jpg"_s, jpegResponse(30000));
             // The same path has two answers: requests sent as a page navigation get the page that
             // takes four seconds, others the picture. The delay holds the item in its resolving
             // stage.
             server->route(mediaHost, u"/stage/one.jpg"_s, slowPage, {{u"Sec-Fetch-Mode"_s, u"navigate"_s}});
         },
         [](const DownloadItem *item) {
             // The detail text alone could appear before anything was sent; a request seen by the
             // server shows that the cancel lands during a fetch.
             return item->detail() == Copy::resolving && !server->requestsTo(mediaHost, u"/stage/one.jpg"_s).isEmpty();
         },
         [] { imageRoute(u"/stage/one.jpg"_s, jpegResponse(30000)); }, u"one.jpg"_s},
        {"direct download", u"https://media.example.com/stage/two.jpg"_s,
         [] { imageRoute(u"/stage/two.jpg"_s, slowly(jpegResponse(1000000), 10000, 0.1)); },
         [](const DownloadItem *item) { return item->progress() > 0; },
         [] { imageRoute(u"/stage/two.jpg"_s, jpegResponse(1000000)); }, u"two.jpg"_s},
        {"yt-dlp", u"https://media.example.com/stage/three.mp4"_s,
         [] { server->route(mediaHost, u"/stage/three.mp4"_s, slowly(clipResponse(), 4000, 0.1)); },
         [](const DownloadItem *item) { return item->progress() > 0; },
         [] { server->route(mediaHost, u"/stage/three.mp4"_s, clipResponse()); }, u"three.mp4"_s},
        {"H.264 conversion", u"https://media.example.com/stage/four.mkv"_s,
         [&] { server->route(mediaHost, u"/stage/four.mkv"_s, served(longFile)); },
         [](const DownloadItem *item) { return item->detail() == Copy::merging; },
         [&] { server->route(mediaHost, u"/stage/four.mkv"_s, served(shortFile)); }, u"four.mp4"_s},
    };
    for (const auto &s : stages) {
        SCOPED_TRACE(s.stage);
        s.slow();
        DownloadItem *item = paste(s.link);
        ASSERT_TRUE(waitFor([&] { return s.reached(item) || settled(item); }));
        ASSERT_EQ(item->status(), S::running);
        manager->cancel(item);
        // No event loop turn lies between the cancel and this check, so cancel() itself must set
        // the status.
        EXPECT_EQ(item->status(), S::cancelled);
        expectClean(s.stage);
        // Checked again once the workers are done, as a late result handed over by the stopped run
        // must not overwrite the cancelled state.
        EXPECT_EQ(item->status(), S::cancelled);

        s.fast();
        manager->retry(item);
        ASSERT_TRUE(settle(item));
        EXPECT_EQ(item->status(), S::completed) << item->errorMessageText().toStdString();
        // The exact list also rules out a second, renamed copy from the cancelled attempt. In the
        // last stage the .mkv link ends as four.mp4, which shows that the conversion ran.
        EXPECT_EQ(folderEntries(), QStringList{s.file});
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u", "_s).toStdString();
        // Removes the folder itself along with the file, so the next stage's expectClean() finds
        // nothing from this one.
        QDir(downloads()).removeRecursively();
    }
}

} // namespace

// The transfer strategies inside a real download queue: the real pipeline,
// libcurl against the local server, and a scripted stand-in for yt-dlp.
#include "QueueHarness.h"

#include "engine/ItemReport.h"
#include "engine/JSRuntime.h"
#include "engine/ToolInstaller.h"
#include "engine/TransferStrategies.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "support/FixtureServer.h"
#include "test_transfer_tsan.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

using S = DownloadStatus;

// A JPEG signature followed by zeros, enough for a check of the first bytes but not a picture that
// can be decoded. The size must be at least 4, or the result grows beyond it.
QByteArray jpeg(int size)
{
    QByteArray bytes(size, '\0');
    bytes.replace(0, 4, QByteArray::fromHex("ffd8ffe0"));
    return bytes;
}

// Starts with the header of an MP4 file: a box length of 24, then "ftypisom". The rest is zeros,
// and the size must be at least 12.
QByteArray mp4(int size)
{
    QByteArray bytes(size, '\0');
    // The length is given because the text contains zero bytes, at the first of which a plain
    // conversion would stop. The literal is split after \x18 because the "f" of "ftyp" is a
    // hexadecimal digit and would be read as part of the escape.
    bytes.replace(0, 12,
                  QByteArray("\x00\x00\x00\x18"
                             "ftypisom",
                             12));
    return bytes;
}

// A missing file reads as empty text, so a log that the script has not written yet gives an empty
// list of lines.
QString text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class TransferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testApp();
        tempRoot = new QTemporaryDir;
        // Set before any transfer starts, because downloaded data goes to the temporary folder and
        // bodies() looks for it there.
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
        // The store folder is new for each test, so the log that fallbackLog reads does not hold
        // lines from the test before.
        qputenv("XDG_DATA_HOME", QFile::encodeName(store.filePath(u"data"_s)));
        // Each test gets its own copy, because the script keeps its logs beside itself and tests
        // place files there to steer it.
        QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-yt-dlp.sh"), tool(u"yt-dlp"_s));
        QFile::setPermissions(tool(u"yt-dlp"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile::link(u"/usr/bin/ffmpeg"_s, tool(u"ffmpeg"_s));
        settings = std::make_unique<AppSettings>(store.filePath(u"settings.conf"_s));
        settings->setDownloadDirectory(store.filePath(u"downloads"_s));
        // There are no download addresses. The tool folder stands in the place of the system
        // folders, so the copies made above are the ones found.
        installer = std::make_unique<ToolInstaller>(ToolInstaller::Sources{{}, {}, {}, {tools.path()}});
        manager = makeManager(installer.get());
    }

    void TearDown() override
    {
        // The manager may go only when no worker is running any more, since work in the pool still
        // reports to it. Events that were posted late are handled after that.
        EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 20000));
        manager.reset();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<DownloadManager> makeManager(ToolInstaller *tools)
    {
        PipelineParts parts;
        // An unknown link gives a default job, so a test has to insert its job before it pastes
        // the link.
        parts.resolve = [this](const ResolveCall &call) { return QList<ResolvedDownload>{jobs.value(call.url)}; };
        parts.cookieHeader = [](const QString &, CookieBrowser, const QString &, const CancelFlag &) {
            return std::optional<QString>();
        };
        // This is the code under test, unlike the two replacements above.
        parts.transfer = [](const TransferContext &context) { return transfer(context); };
        return std::make_unique<DownloadManager>(settings.get(), tools, parts);
    }

    QString tool(const QString &name) const { return tools.filePath(name); }
    QString downloads() const { return store.filePath(u"downloads"_s); }

    // Queues the job behind a pasted link and waits until its item settles.
    DownloadItem *run(const ResolvedDownload &job, DownloadManager *queue = nullptr)
    {
        queue = queue ? queue : manager.get();
        // The counter gives each run a link of its own, such as /item/1 and /item/2, so several
        // runs in one test do not share an entry in jobs.
        const QString link = u"https://example.com/item/"_s + QString::number(++serial);
        jobs.insert(link, job);
        EXPECT_TRUE(queue->enqueuePaste(link));
        // New items are put at the front of the list, so the first one belongs to the link just
        // pasted.
        DownloadItem *item = queue->items().first();
        EXPECT_TRUE(settle(item)) << job.title.toStdString();
        return item;
    }

    // Cancelled is not one of the awaited states: an item that is cancelled would use up the 20
    // seconds and give false.
    static bool settle(const DownloadItem *item)
    {
        return QTest::qWaitFor([item] { return item->status() == S::completed || item->status() == S::failed; }, 20000);
    }

    // The stand-in's calls: the cookie browser (or "none") and the address's last part.
    QStringList calls() const
    {
        QStringList out;
        for (const QString &line : text(tool(u"calls.log"_s)).split(u'\n', Qt::SkipEmptyParts))
            out << line.section(u' ', 0, 0) + u' ' + line.section(u'/', -1);
        return out;
    }

    // The strategies' own log lines.
    static QStringList fallbackLog()
    {
        QStringList out;
        for (const QString &line : text(AppPaths::logFile()).split(u'\n', Qt::SkipEmptyParts)) {
            // Drops the first word of the line, which stands before the message, so that the
            // expected texts do not depend on it.
            const QString message = line.section(u' ', 1);
            if (message.startsWith(u"yt-dlp failed: "_s) || message.startsWith(u"direct failed: "_s))
                out << message;
        }
        return out;
    }

    static QStringList bodies() { return QDir(AppPaths::temporaries()).entryList({u"vr-*"_s}, QDir::Files); }

    // Builds a job for yt-dlp alone. The first address is the main one and the others are its
    // fallbacks, so the list must not be empty. The last part of an address, such as "ok" or
    // "notfound", selects how the script behaves.
    static ResolvedDownload ytJob(const QStringList &addresses, Site site = Site::generic)
    {
        ResolvedDownload job(u"Job"_s, site, MediaKind::video, {}, {}, u"https://video.example.com/"_s + addresses[0],
                             std::nullopt, false);
        for (qsizetype i = 1; i < addresses.size(); ++i)
            job.ytDlpFallbacks << u"https://video.example.com/"_s + addresses[i];
        return job;
    }

    static inline QTemporaryDir *tempRoot = nullptr;
    static inline FixtureServer *server = nullptr;
    QTemporaryDir store;
    QTemporaryDir tools;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ToolInstaller> installer;
    std::unique_ptr<DownloadManager> manager;
    QMap<QString, ResolvedDownload> jobs;
    int serial = 0;
};

TEST_F(TransferTest, YtDlpThenDirectThenYtDlpAgain)
{
    // The two candidates fail with different codes, so the log shows whose error is kept: the last
    // one's, HTTP 410.
    server->routeText(u"media.example.com"_s, u"/gone1.mp4"_s, "no", 404);
    server->routeText(u"media.example.com"_s, u"/gone2.mp4"_s, "no", 410);
    ResolvedDownload job = ytJob({u"counted"_s});
    job.preferYtDlp = true;
    job.fileCandidates = {u"https://media.example.com/gone1.mp4"_s, u"https://media.example.com/gone2.mp4"_s};
    DownloadItem *item = run(job);

    EXPECT_EQ(item->status(), S::failed);
    // The script numbers its failures. The item ends with the error of the second yt-dlp run,
    // after the direct candidates in between have failed.
    EXPECT_EQ(item->errorMessage(), u"ERROR: failure number 2"_s);
    EXPECT_EQ(calls(), (QStringList{u"none counted"_s, u"none counted"_s}));
    // There are three stages but two lines: a failure is logged when another stage follows it, and
    // the last one becomes the item's error instead.
    EXPECT_EQ(fallbackLog(), (QStringList{u"yt-dlp failed: ERROR: failure number 1"_s, u"direct failed: HTTP 410"_s}));
}

TEST_F(TransferTest, StagesRunInTheirOrder)
{
    server->routeText(u"media.example.com"_s, u"/missing.mp4"_s, "no", 404);
    const QString missing = u"https://media.example.com/missing.mp4"_s;
    const struct
    {
        bool prefer;
        bool withAddress;
        QStringList expectedCalls;
        QString error;
    } cases[] = {
        // Direct candidates first, then yt-dlp once.
        {false, true, {u"none counted"_s}, u"ERROR: failure number 1"_s},
        // Only candidates: their error stands, no log line.
        {false, false, {}, u"HTTP 404"_s},
        // yt-dlp without candidates runs once.
        {true, true, {u"none counted"_s}, u"ERROR: failure number 1"_s},
    };
    for (const auto &c : cases) {
        // Removing the file also restarts the script's numbering, which is why the third case
        // expects "failure number 1" again.
        QFile::remove(tool(u"calls.log"_s));
        ResolvedDownload job = ytJob({u"counted"_s});
        job.preferYtDlp = c.prefer;
        if (!c.withAddress)
            job.ytDlpURL.reset();
        // The third case, which prefers yt-dlp and has an address, gets no candidates, so no
        // direct stage can follow its failure.
        if (!c.prefer || !c.withAddress)
            job.fileCandidates = {missing};
        DownloadItem *item = run(job);
        EXPECT_EQ(calls(), c.expectedCalls) << c.error.toStdString();
        EXPECT_EQ(item->errorMessage(), c.error);
    }
    // Of the three cases only the first has a stage after a failed one, hence a single line for
    // all of them.
    EXPECT_EQ(fallbackLog(), QStringList{u"direct failed: HTTP 404"_s});

    // With neither candidates nor an address no stage can run, and the item needs an error text of
    // its own.
    ResolvedDownload nothing(u"Empty"_s, Site::generic, MediaKind::video, {}, {}, std::nullopt, std::nullopt, false);
    EXPECT_EQ(run(nothing)->errorMessage(), Copy::nothingFound);
}

TEST_F(TransferTest, CookieAttemptsBySiteAndBrowser)
{
    // Each row gives the browser setting, the site and the addresses, then the calls expected in
    // order. With CookieBrowser::none there is nothing to repeat with cookies, so the last row
    // makes one call per address.
    const struct
    {
        CookieBrowser browser;
        Site site;
        QStringList addresses;
        QStringList expectedCalls;
        S status;
    } cases[] = {
        // A login hint in the failure asks for the browser's cookies.
        {CookieBrowser::safari, Site::youtube, {u"signin"_s}, {u"none signin"_s, u"safari signin"_s}, S::completed},
        // Without one the browser attempt is skipped and the next address follows.
        {CookieBrowser::safari,
         Site::generic,
         {u"notfound"_s, u"ok"_s},
         {u"none notfound"_s, u"none ok"_s},
         S::completed},
        // Sites that need a login start with the cookies and always try without.
        {CookieBrowser::chrome,
         Site::instagram,
         {u"notfound"_s},
         {u"chrome notfound"_s, u"none notfound"_s},
         S::failed},
        {CookieBrowser::none,
         Site::instagram,
         {u"notfound"_s, u"counted"_s},
         {u"none notfound"_s, u"none counted"_s},
         S::failed},
    };
    for (const auto &c : cases) {
        QFile::remove(tool(u"calls.log"_s));
        // Set before the job is queued, since the attempts depend on it.
        settings->setCookieBrowser(c.browser);
        DownloadItem *item = run(ytJob(c.addresses, c.site));
        EXPECT_EQ(calls(), c.expectedCalls) << c.addresses.join(u' ').toStdString();
        EXPECT_EQ(item->status(), c.status) << c.addresses.join(u' ').toStdString();
    }
    // Changes of cookies or address happen within the yt-dlp stage. They are not a change of
    // strategy, so nothing is logged for them.
    EXPECT_TRUE(fallbackLog().isEmpty());
}

// With the choice none, the browser last in front lends its cookies; when
// they cannot be read the item keeps the failure of the attempt without them.
TEST_F(TransferTest, UnreadableLentCookiesKeepTheFirstFailure)
{
    settings->setCookieBrowser(CookieBrowser::none);
    CookieBrowsers::setLastUsed(CookieBrowser::firefox);
    QFile::remove(tool(u"calls.log"_s));
    DownloadItem *item = run(ytJob({u"cookieless"_s}, Site::generic));
    CookieBrowsers::setLastUsed(CookieBrowser::none);
    EXPECT_EQ(calls(), (QStringList{u"none cookieless"_s, u"firefox cookieless"_s}));
    EXPECT_EQ(item->status(), S::failed);
    EXPECT_EQ(item->errorMessage(), u"這個內容需要登入。請到設定開啟「使用瀏覽器登入狀態」。"_s);
}

TEST_F(TransferTest, YtDlpSuccessNamesTheItemAndItsFile)
{
    DownloadItem *item = run(ytJob({u"ok"_s}));
    ASSERT_EQ(item->status(), S::completed);
    EXPECT_EQ(item->title(), u"Stand-in title"_s);
    EXPECT_EQ(item->thumbnailURL(), u"https://img.example.com/t.jpg"_s);
    EXPECT_EQ(item->filePath(), QDir(downloads()).filePath(u"Stand-in title.mp4"_s));
    // The file must be the only entry, hidden ones included, so no staging folder stays behind
    // among the downloads.
    EXPECT_EQ(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"Stand-in title.mp4"_s});
    // A finished item must have given up its registration as running work.
    EXPECT_FALSE(manager->live()->holds(item->id()));

    // The job's hint is the fallback title, and the ffmpeg folder leads the search path.
    const QStringList args = text(tool(u"args.log"_s)).split(u'\n', Qt::SkipEmptyParts);
    // Looks up the argument after the flag. If the flag is missing, indexOf gives -1 and the first
    // argument is compared instead, which does not match.
    EXPECT_EQ(args.value(args.indexOf(u"--ffmpeg-location"_s) + 1), tool(u"ffmpeg"_s));
    // The "--" ends the options, so whatever the address looks like, it cannot be read as one.
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList{u"--"_s, u"https://video.example.com/ok"_s}));
}

// A title of 70 emoji takes 280 bytes, more than a file name may: both roads
// save it under a name cut to fit. When the final move fails all the same,
// neither road leaves its downloaded data behind.
TEST_F(TransferTest, LongTitlesAreSavedAndAFailedMoveLeavesNothingBehind)
{
    // Each emoji counts 2 in QString's size and 4 bytes in UTF-8, so the title has a size of 140
    // but takes 280 bytes.
    const QString emoji = u"😀"_s.repeated(70);
    const auto expectSavedCut = [&](const DownloadItem *item) {
        ASSERT_EQ(item->status(), S::completed) << item->errorMessage().value_or(QString()).toStdString();
        const QString path = item->filePath().value_or(QString());
        const QString name = QFileInfo(path).fileName();
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.endsWith(u".mp4"_s));
        // Takes off ".mp4" and a number such as " (2)", which the second file needs because both
        // titles are cut to the same text. What remains has to be the beginning of the title.
        const QString stem = name.chopped(4).remove(QRegularExpression(u" \\(\\d+\\)$"_s));
        EXPECT_TRUE(emoji.startsWith(stem)) << name.toStdString();
        // With 255 bytes and 4 of them for ".mp4", 62 emoji fit in 248 bytes, which is a size of
        // 124 + 4 = 128. The bound of 120 leaves room for a number while it still catches a name
        // cut much too short.
        EXPECT_GE(name.size(), 120) << "cut no further than needed";
    };
    server->routeText(u"media.example.com"_s, u"/long.mp4"_s, mp4(30000));
    const ResolvedDownload direct(emoji, Site::generic, MediaKind::video, {u"https://media.example.com/long.mp4"_s}, {},
                                  std::nullopt, std::nullopt, false);
    expectSavedCut(run(direct));
    expectSavedCut(run(ytJob({u"longtitle"_s})));
    EXPECT_TRUE(bodies().isEmpty());

    // Every name these two would get is taken: the moves fail.
    QDir(downloads()).removeRecursively();
    QDir().mkpath(downloads());
    for (const QString &stem : {u"Full"_s, u"Stand-in title"_s}) {
        QFile(QDir(downloads()).filePath(stem + u".mp4"_s)).open(QIODevice::WriteOnly);
        // The plain name and the numbers 2 to 499 make 499 files for each title, so 998 for the
        // two.
        for (int i = 2; i <= 499; ++i)
            QFile(QDir(downloads()).filePath(u"%1 (%2).mp4"_s.arg(stem).arg(i))).open(QIODevice::WriteOnly);
    }
    // Kept as the reference: after both failed moves the folder has to hold exactly these names.
    const QStringList taken = QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(taken.size(), 998);
    server->routeText(u"media.example.com"_s, u"/full.mp4"_s, mp4(30000));
    const ResolvedDownload full(u"Full"_s, Site::generic, MediaKind::video, {u"https://media.example.com/full.mp4"_s},
                                {}, std::nullopt, std::nullopt, false);
    EXPECT_EQ(run(full)->status(), S::failed);
    EXPECT_TRUE(bodies().isEmpty()) << "direct road: " << bodies().join(u' ').toStdString();
    EXPECT_EQ(run(ytJob({u"ok"_s}))->status(), S::failed);
    EXPECT_EQ(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), taken)
        << "yt-dlp road: its staging folder is gone";
    EXPECT_TRUE(bodies().isEmpty());
    // The files were created empty, so any other size would mean that a download had been moved
    // over one of them.
    for (const QString &name : taken)
        EXPECT_EQ(QFileInfo(QDir(downloads()).filePath(name)).size(), 0) << "nothing overwritten";
}

TEST_F(TransferTest, JavaScriptRuntimeOnlyForAYtDlpThatTakesIt)
{
    // The option can only be tested where a runtime exists, so other machines skip the test.
    if (!JSRuntime::argument())
        GTEST_SKIP() << "no JavaScript runtime on this machine";
    // Without the marker file used below, the script does not accept the option, so it must not be
    // passed.
    run(ytJob({u"ok"_s}));
    EXPECT_FALSE(text(tool(u"args.log"_s)).contains(u"--js-runtimes"_s));

    // A newer stand-in (a different program file) is asked afresh.
    QFile::remove(tool(u"yt-dlp"_s));
    QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-yt-dlp.sh"), tool(u"yt-dlp"_s));
    QFile script(tool(u"yt-dlp"_s));
    ASSERT_TRUE(script.open(QIODevice::Append));
    // The added comment line makes the file differ from the first copy without changing what the
    // script does.
    script.write("# a newer release\n");
    script.close();
    QFile::setPermissions(tool(u"yt-dlp"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The marker changes the script's answer to whether it takes the option. Had the answer for
    // the first copy been kept, the run below would still leave the option out.
    QFile(tool(u"js-ok"_s)).open(QIODevice::WriteOnly);
    run(ytJob({u"ok"_s}));
    const QStringList args = text(tool(u"args.log"_s)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(args.value(args.indexOf(u"--js-runtimes"_s) + 1), *JSRuntime::argument());
}

TEST_F(TransferTest, NoYtDlpProgramMeansToolsMissing)
{
    auto bare = makeManager(nullptr);
    DownloadItem *item = run(ytJob({u"ok"_s}), bare.get());
    EXPECT_EQ(item->errorMessage(), Copy::toolsMissing);
    // The local manager is destroyed at the end of this body, before TearDown waits for the pool,
    // so the wait has to happen here as well.
    EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 10000));
}

TEST_F(TransferTest, SixOfSevenCandidatesAreTried)
{
    ResolvedDownload job(u"Seven"_s, Site::generic, MediaKind::video, {}, {}, std::nullopt, std::nullopt, true);
    // The first is not public, so it is skipped, yet it counts.
    job.fileCandidates << u"http://127.0.0.1/c1.mp4"_s;
    // All six public candidates get a route, the seventh included, so a request for c7 would
    // appear in the list below.
    for (int i = 2; i <= 7; ++i) {
        const QString path = u"/c%1.mp4"_s.arg(i);
        server->routeText(u"media.example.com"_s, path, "missing", 404);
        job.fileCandidates << u"https://media.example.com"_s + path;
    }
    server->clearRequests();
    QStringList details;
    const QString link = u"https://example.com/item/seven"_s;
    jobs.insert(link, job);
    manager->enqueuePaste(link);
    DownloadItem *item = manager->items().first();
    // Connected before settle() lets events run, so the details that arrive during the transfer
    // are seen from the first.
    QObject::connect(item, &DownloadItem::detailChanged, [&] { details << item->detail(); });
    ASSERT_TRUE(settle(item));

    EXPECT_EQ(item->errorMessage(), u"HTTP 404"_s);
    QStringList asked;
    for (const FixtureServer::Request &request : server->requestsTo(u"media.example.com"_s)) {
        asked << request.target;
        EXPECT_EQ(request.header(u"Range"_s), u"bytes=0-"_s);
        EXPECT_EQ(request.header(u"User-Agent"_s), QString::fromLatin1(SiteLogic::userAgent));
    }
    // The limit of six covers c1 to c6. The first is skipped without a request, which leaves five
    // requests, and c7 is not reached.
    EXPECT_EQ(asked, (QStringList{u"/c2.mp4"_s, u"/c3.mp4"_s, u"/c4.mp4"_s, u"/c5.mp4"_s, u"/c6.mp4"_s}));
    // One notice for each step to the next candidate, from c1 to c2 up to c5 to c6.
    EXPECT_EQ(details.count(Copy::tryingAnother), 5);
}

TEST_F(TransferTest, DirectAnswersThatAreNotMediaAreRejected)
{
    QTemporaryDir dir;
    // Writes the bytes to a file named after their hash, so the cases do not overwrite each other.
    const auto file = [&](const QByteArray &bytes) {
        const QString path = dir.filePath(QString::number(qHash(bytes)));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    };
    // An image needs a known signature and at least 800 bytes, which 799 and 800 test on either
    // side. A video without a signature passes from 20000 bytes on, while one with the MP4 header
    // passes at 19999 too. HTML is refused at any size shown here, whatever its letter case and
    // with spaces in front.
    const struct
    {
        QByteArray bytes;
        MediaKind kind;
        bool rejected;
    } cases[] = {
        {jpeg(799), MediaKind::image, true},
        {jpeg(800), MediaKind::image, false},
        {QByteArray(5000, 'x'), MediaKind::image, true},
        {QByteArray(20000, '\0'), MediaKind::video, false},
        {QByteArray(19999, '\0'), MediaKind::video, true},
        {mp4(19999), MediaKind::video, false},
        {"<!DOCTYPE HTML><html>" + QByteArray(30000, ' '), MediaKind::video, true},
        {"  <HTML><body>" + QByteArray(30000, ' '), MediaKind::video, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransferStrategies::rejected(file(c.bytes), c.kind), c.rejected)
            << c.bytes.left(16).toHex().toStdString() << " size " << c.bytes.size();
    // A file that cannot be read counts as rejected, not as an error of its own.
    EXPECT_TRUE(TransferStrategies::rejected(dir.filePath(u"missing"_s), MediaKind::video));

    // Through the queue: the login page is skipped, the real image is kept.
    server->routeText(u"media.example.com"_s, u"/login.jpg"_s, "<!doctype html><p>Log in</p>");
    // Exactly the smallest accepted size, so the second candidate passes the same check that turns
    // the login page away.
    server->routeText(u"media.example.com"_s, u"/real.jpg"_s, jpeg(800));
    ResolvedDownload job(u"Picture"_s, Site::generic, MediaKind::image,
                         {u"https://media.example.com/login.jpg"_s, u"https://media.example.com/real.jpg"_s}, {},
                         std::nullopt, std::nullopt, false);
    DownloadItem *item = run(job);
    ASSERT_EQ(item->status(), S::completed);
    EXPECT_EQ(item->filePath(), QDir(downloads()).filePath(u"Picture.jpg"_s));
    EXPECT_TRUE(bodies().isEmpty());
}

TEST_F(TransferTest, DirectProgressStaysBelowCompletion)
{
    FixtureServer::Response slow;
    // 400000 bytes in chunks of 20000 make 20 chunks, about 0.2 seconds in all, so progress is
    // reported while the body is still arriving.
    slow.body = mp4(400000);
    slow.chunkSize = 20000;
    slow.chunkDelaySeconds = 0.01;
    server->route(u"media.example.com"_s, u"/slow.mp4"_s, slow);
    const QString link = u"https://example.com/item/slow"_s;
    jobs.insert(link,
                ResolvedDownload{.title = u"Slow"_s,
                                 .site = Site::generic,
                                 .kind = MediaKind::video,
                                 .fileCandidates = {u"https://media.example.com/slow.mp4"_s}});
    // Queued by hand instead of with run(), which would return only after the item had settled,
    // too late to watch its progress.
    manager->enqueuePaste(link);
    DownloadItem *item = manager->items().first();
    QList<double> seen;
    QObject::connect(item, &DownloadItem::progressChanged, [&] {
        // Completion sets the progress to 1.0. That change is left out, so the list holds only
        // what the transfer itself reported.
        if (item->status() != S::completed)
            seen << item->progress();
    });
    ASSERT_TRUE(settle(item));
    ASSERT_EQ(item->status(), S::completed);
    // The first report passes the throttle as well as the last.
    ASSERT_GE(seen.size(), 2);
    EXPECT_LT(seen.first(), 0.99);
    EXPECT_LE(*std::max_element(seen.cbegin(), seen.cend()), 0.99);
    // The report of the complete body always gets through the throttle.
    EXPECT_DOUBLE_EQ(seen.last(), 0.99);
    // The last hundredth is added only when the item is completed, not when its last byte arrives.
    EXPECT_DOUBLE_EQ(item->progress(), 1.0);
}

TEST_F(TransferTest, CancelStopsTheRunningWork)
{
    FixtureServer::Response slow;
    // About 1220 chunks with 0.02 seconds between them take more than 24 seconds, longer than the
    // wait for progress below, so the transfer cannot finish before it is cancelled.
    slow.size = 5000000;
    slow.chunkSize = 4096;
    slow.chunkDelaySeconds = 0.02;
    server->route(u"media.example.com"_s, u"/endless.mp4"_s, slow);
    const struct
    {
        ResolvedDownload job;
    } cases[] = {
        {ResolvedDownload{.title = u"Direct"_s,
                          .site = Site::generic,
                          .kind = MediaKind::video,
                          .fileCandidates = {u"https://media.example.com/endless.mp4"_s}}},
        {ytJob({u"slow"_s})},
    };
    for (const auto &c : cases) {
        // The titles are "Direct" and "Job", so the two cases get different links.
        const QString link = u"https://example.com/item/cancel-"_s + c.job.title;
        jobs.insert(link, c.job);
        manager->enqueuePaste(link);
        DownloadItem *item = manager->items().first();
        // Cancelling has to meet work that is really running. Cancelled earlier, the item might
        // not have started its transfer or the script at all.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->progress() > 0; }, 20000))
            << c.job.title.toStdString() << " " << item->statusLabel().toStdString() << " "
            << item->errorMessageText().toStdString();
        manager->cancel(item);
        // The run notices the stop and removes its own registration.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->live()->holds(item->id()); }, 15000));
        EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 15000));
        // Checked after the workers have ended, so a late failure report from the stopped work
        // would show up as a changed status.
        EXPECT_EQ(item->status(), S::cancelled);
        EXPECT_TRUE(bodies().isEmpty());
        EXPECT_TRUE(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(TransferTest, YtDlpEventsChangeTheItem)
{
    // A job with nothing to fetch fails at once. It leaves an item that no worker touches any
    // more, so the changes below come from the events applied here.
    ResolvedDownload nothing(u"Events"_s, Site::generic, MediaKind::video, {}, {}, std::nullopt, std::nullopt, false);
    DownloadItem *item = run(nothing);
    const QPointer<DownloadManager> queue = manager.get();
    ItemReport report(queue, item->id(), item->generation());
    // Events are processed after each call, because the report's change reaches the item through
    // the event queue.
    const auto apply = [&](const YtEvent &event) {
        TransferStrategies::apply(event, report);
        QCoreApplication::processEvents();
    };

    // A progress event clears this early text. Further down the merging text survives one, so only
    // some details are replaced.
    item->setDetail(Copy::resolving);
    apply(YtEvent::progress(0.5, 1500000));
    EXPECT_DOUBLE_EQ(item->progress(), 0.5);
    EXPECT_EQ(item->speedText(), u"1.5 MB/s"_s);
    EXPECT_EQ(item->detail(), QString());
    apply(YtEvent::merging());
    EXPECT_DOUBLE_EQ(item->progress(), 0.97);
    EXPECT_EQ(item->detail(), Copy::merging);
    EXPECT_EQ(item->speedText(), QString());
    // Already above the 0.97 that merging sets: the event may raise the progress but not lower it.
    // It still replaces the detail text.
    item->setProgress(0.99);
    item->setDetail(Copy::tryingAnother);
    apply(YtEvent::merging());
    EXPECT_DOUBLE_EQ(item->progress(), 0.99);
    // A progress event, unlike merging, does lower the value, here from 0.99 to 0.6, which the
    // last check of this test relies on.
    apply(YtEvent::progress(0.6, 0));
    EXPECT_EQ(item->detail(), Copy::merging);

    // Titles that say nothing about the video are ignored. The last one shows that spaces around
    // the word and its letter case make no difference.
    for (const QString &title : {u"下載"_s, u""_s, u"master"_s, u" Stream "_s})
        apply(YtEvent::title(title));
    EXPECT_EQ(item->title(), u"Events"_s);
    apply(YtEvent::title(u"A/B clip"_s));
    EXPECT_NE(item->title(), u"Events"_s);
    // The slash must not stay in the title, since files are named after it.
    EXPECT_FALSE(item->title().contains(u'/'));
    apply(YtEvent::thumbnail(u"https://img.example.com/x.jpg"_s));
    EXPECT_EQ(item->thumbnailURL(), u"https://img.example.com/x.jpg"_s);

    // A change for an older generation is dropped.
    ItemReport stale(queue, item->id(), item->generation() - 1);
    TransferStrategies::apply(YtEvent::progress(0.1, 0), stale);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(item->progress(), 0.6);
}

} // namespace

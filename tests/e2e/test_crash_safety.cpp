// The application killed outright (SIGKILL) in the middle of a direct
// download and of a yt-dlp run leaves no partial file under a final name in
// the download folder. The killed application is this program run again as a
// child, with the real objects, driving one download until it is under way.
#include "RoadHarness.h"

#include "engine/StartupCleanup.h"
#include "engine/test_transfer_tsan.h"
#include "support/ProcessStat.h"

#include <QDirIterator>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Response = FixtureServer::Response;

const char *const childVariable = "VANDREL_E2E_CHILD";
const char *const folderVariable = "VANDREL_E2E_FOLDER";

// True once a file of the download has data on disk: the temporary download
// or a yt-dlp partial file in its staging folder.
bool dataOnDisk(const QString &folder)
{
    QDirIterator staged(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (staged.hasNext())
        if (staged.next(), staged.fileInfo().size() > 0)
            return true;
    for (const QFileInfo &file : QDir(AppPaths::temporaries()).entryInfoList({u"vr-*"_s}, QDir::Files))
        if (file.size() > 0)
            return true;
    return false;
}

// The processes still running in the session `leader` began (the killed
// application made one of its own), by process id and name.
QStringList sessionMembers(pid_t leader)
{
    QStringList found;
    for (const pid_t pid : processIds())
        if (const auto stat = processStat(pid); stat && stat->state() != 'Z' && stat->session() == leader)
            found << QString::number(pid) + u' ' + QString::fromUtf8(stat->name);
    return found;
}

// The child's side: downloads the link slowly into the given folder, says
// "running" once data is on disk, and waits to be killed.
TEST_F(RoadTest, CrashChild)
{
    const QString link = qEnvironmentVariable(childVariable);
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as the crash test's child";
    const QString folder = qEnvironmentVariable(folderVariable);
    settings->setDownloadDirectory(folder);
    Response clip = clipResponse();
    clip.chunkSize = 2000;
    clip.chunkDelaySeconds = 0.2;
    server->route(mediaHost, u"/clips/beach.mp4"_s, clip);
    Response picture = jpegResponse(2000000);
    picture.chunkSize = 8000;
    picture.chunkDelaySeconds = 0.2;
    imageRoute(u"/photos/harbour.jpg"_s, picture);

    DownloadItem *item = paste(link);
    ASSERT_TRUE(waitFor([&] { return (item->progress() > 0 && dataOnDisk(folder)) || settled(item); }));
    ASSERT_EQ(item->status(), DownloadStatus::running);
    // The parent sweeps this run's own temporary folder after the kill.
    fputs(("running " + AppPaths::temporaries().toUtf8() + "\n").constData(), stdout);
    fflush(stdout);
    QTest::qWait(120000);
}

TEST(CrashSafety, KilledMidDownloadLeavesNoFileUnderAFinalName)
{
    roadApp();
    for (const QString &link :
         {u"https://media.example.com/photos/harbour.jpg"_s, u"https://media.example.com/clips/beach.mp4"_s}) {
        SCOPED_TRACE(link.toStdString());
        QTemporaryDir folder, scratch; // the child's temporary folder goes with it
        ASSERT_TRUE(folder.isValid() && scratch.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childVariable), link);
        env.insert(QString::fromLatin1(folderVariable), folder.path());
        env.insert(u"TMPDIR"_s, scratch.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its own process group, so that whatever it started can be ended afterwards.
        child.setChildProcessModifier([] { setsid(); });
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=RoadTest.CrashChild"_s});
        ASSERT_TRUE(child.waitForStarted(10000));
        bool running = false;
        QString temporaries;
        while (!running && child.waitForReadyRead(90000))
            while (!running && child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                running = line.startsWith("running ");
                temporaries = QFile::decodeName(line.mid(8));
            }
        ASSERT_TRUE(running) << "the child never got under way";

        const pid_t pid = pid_t(child.processId());
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // What the killed application started (yt-dlp, ffmpeg) dies with it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sessionMembers(pid).isEmpty(); }, 60000))
            << "still running: " << sessionMembers(pid).join(u", "_s).toStdString();
        const QStringList visible = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_TRUE(visible.isEmpty()) << visible.join(u", "_s).toStdString();
        for (const QString &hidden :
             QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_TRUE(hidden.startsWith(u".vrl-"_s)) << hidden.toStdString();
        ::kill(-pid, SIGKILL);

        // The next start removes what is left.
        StartupCleanup::removeLeftovers(folder.path(), temporaries);
        EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        ASSERT_TRUE(QDir(temporaries).exists()) << temporaries.toStdString();
        EXPECT_TRUE(QDir(temporaries).entryList({u"vr-*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

} // namespace

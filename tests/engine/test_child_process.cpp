#include "engine/CancelFlag.h"
#include "engine/ChildProcess.h"
#include "engine/ExternalTools.h"
#include "engine/StartupCleanup.h"
#include "engine/YtDlpRequest.h"
#include "engine/YtDlpRunner.h"
#include "resolver/ChildSpawnLinux.h"
#include "support/ProcessStat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

} // namespace

// A stop reaches the programs the child started too: yt-dlp runs ffmpeg, and
// neither may outlive its run.
TEST(ChildProcess, TerminateEndsTheChildsOwnChildren)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(u"grandchild"_s);
    ChildProcess child({u"/bin/sh"_s, {u"-c"_s, u"sleep 60 & echo $! > \"$0\"; wait"_s, pidFile}, std::nullopt, -1});
    pid_t grandchild = 0;
    for (int i = 0; i < 3000 && grandchild == 0; ++i) {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly))
            grandchild = file.readAll().trimmed().toInt();
        if (grandchild == 0)
            QThread::msleep(10);
    }
    ASSERT_GT(grandchild, 0);
    ASSERT_TRUE(alive(grandchild));

    child.terminate();
    ASSERT_TRUE(child.waitForExit(5000));
    child.reap();
    // The grandchild was ours only through the shell; it is reaped by init.
    for (int i = 0; i < 3000 && alive(grandchild); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(alive(grandchild));
}

namespace {

const char *const killedVariable = "VANDREL_KILLED_PARENT_FOLDER";

pid_t pidIn(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? pid_t(in.readAll().trimmed().toInt()) : 0;
}

// Until the condition holds, at most ten seconds.
template <typename Condition>
bool waitUntil(Condition condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return condition();
}

} // namespace

// The killed side of the test below: the two ways the engine starts programs,
// each from a thread that waits for its child, as the engine's own do.
TEST(ChildProcess, KilledParentSide)
{
    const QString folder = qEnvironmentVariable(killedVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of ChildProcess.ChildrenDieWithTheApplication";
    const QString script = u"echo $$ > \"$0\"; exec sleep 300"_s;
    std::thread([&] {
        ChildProcess child({u"/bin/sh"_s, {u"-c"_s, script, folder + u"/process"_s}, std::nullopt, -1});
        child.reap();
    }).detach();
    std::thread([&] { ExternalTools::run({u"/bin/sh"_s, {u"-c"_s, script, folder + u"/tool"_s}}); }).detach();
    QThread::sleep(300);
}

// Killed outright, the application cannot stop its children; the kernel does.
TEST(ChildProcess, ChildrenDieWithTheApplication)
{
    QTemporaryDir dir;
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::setenv(killedVariable, QFile::encodeName(dir.path()).constData(), 1);
        ::execl("/proc/self/exe", "test", "--gtest_filter=ChildProcess.KilledParentSide", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    const QString process = dir.filePath(u"process"_s);
    const QString tool = dir.filePath(u"tool"_s);
    const bool started = waitUntil([&] { return running(pidIn(process)) && running(pidIn(tool)); });
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    ASSERT_TRUE(started) << "the children never started";
    EXPECT_TRUE(waitUntil([&] { return !running(pidIn(process)); })) << "ChildProcess child lives on";
    EXPECT_TRUE(waitUntil([&] { return !running(pidIn(tool)); })) << "ExternalTools child lives on";
}

namespace {

// The descriptors a process holds, by number.
QStringList descriptorsOf(pid_t pid)
{
    QStringList numbers = QDir(u"/proc/%1/fd"_s.arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return numbers;
}


} // namespace

// Whatever this process has open, inheritable or not (a pipe and a socket
// made without close-on-exec here), a program started by either road holds
// only its standard input, output and error; a detached one is moreover no
// child of ours and in a session of its own.
TEST(ChildProcess, ProgramsInheritOnlyTheStandardDescriptors)
{
    int leakyPipe[2];
    ASSERT_EQ(::pipe(leakyPipe), 0);
    const int leakySocket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(leakySocket, 0);
    const QString script = u"echo $$ > \"$0\"; exec sleep 60"_s;

    enum class Road
    {
        childProcess,
        spawn,
        detached
    };
    for (const Road road : {Road::childProcess, Road::spawn, Road::detached}) {
        SCOPED_TRACE(int(road));
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(u"pid"_s);
        std::optional<ChildProcess> child;
        pid_t started = -1;
        const QByteArray shell = "/bin/sh";
        QByteArray scriptText = script.toUtf8(), pidText = QFile::encodeName(pidFile);
        char *argv[] = {const_cast<char *>(shell.constData()), const_cast<char *>("-c"), scriptText.data(),
                        pidText.data(), nullptr};
        if (road == Road::childProcess) {
            child.emplace(ChildProcess::Options{u"/bin/sh"_s, {u"-c"_s, script, pidFile}, std::nullopt, -1});
        } else {
            ChildSpawn::Setup setup;
            setup.program = shell.constData();
            setup.argv = argv;
            setup.envp = environ;
            setup.detached = road == Road::detached;
            int error = 0;
            started = ChildSpawn::start(setup, error);
            ASSERT_GE(started, 0) << error;
            EXPECT_EQ(started == 0, road == Road::detached);
        }
        pid_t pid = 0;
        ASSERT_TRUE(waitUntil([&] { return programAsleep(pid = pidIn(pidFile), "sleep"); }));
        EXPECT_EQ(descriptorsOf(pid), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
        if (road == Road::detached) {
            EXPECT_NE(::getsid(pid), ::getsid(0));
            const auto stat = processStat(pid);
            ASSERT_TRUE(stat);
            EXPECT_NE(stat->parent(), ::getpid());
            ::kill(pid, SIGKILL);
        } else if (road == Road::spawn) {
            ::kill(started, SIGKILL);
            ::waitpid(started, nullptr, 0);
        }
    }
    ::close(leakyPipe[0]);
    ::close(leakyPipe[1]);
    ::close(leakySocket);
}

namespace {

const char *const runVariable = "VANDREL_KILLED_RUN_FOLDER";

// yt-dlp's place: it starts a program of its own (ffmpeg's place) and waits.
const char *const standIn = R"sh(#!/bin/sh
sleep 300 &
echo $! > "$VANDREL_KILLED_RUN_FOLDER/grandchild"
echo $$ > "$VANDREL_KILLED_RUN_FOLDER/leader"
wait
)sh";

} // namespace

// The killed side of the test below: a start as the application makes it,
// then a real yt-dlp run through the runner.
TEST(ChildProcess, KilledRunSide)
{
    const QString folder = qEnvironmentVariable(runVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of ChildProcess.AKilledRunsProgramsEndAtTheNextStart";
    StartupCleanup::endLeftoverRuns(folder + u"/runs"_s);
    YtDlpRequest request;
    request.url = u"https://video.example.com/clip"_s;
    request.destination = folder + u"/downloads"_s;
    request.ytDlpPath = folder + u"/yt-dlp"_s;
    YtDlpRunner runner;
    CancelFlag cancel;
    runner.run(request, cancel, {});
}

// yt-dlp dies with the killed application, the program it started does not;
// the next start ends it from the run's record.
TEST(ChildProcess, AKilledRunsProgramsEndAtTheNextStart)
{
    QTemporaryDir dir;
    QFile script(dir.filePath(u"yt-dlp"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(standIn);
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        ::setenv(runVariable, QFile::encodeName(dir.path()).constData(), 1);
        ::execl("/proc/self/exe", "test", "--gtest_filter=ChildProcess.KilledRunSide", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    const QString leaderFile = dir.filePath(u"leader"_s);
    const QString grandchildFile = dir.filePath(u"grandchild"_s);
    const bool started = waitUntil([&] { return running(pidIn(leaderFile)) && running(pidIn(grandchildFile)); });
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    ASSERT_TRUE(started) << "the run never started";
    const pid_t grandchild = pidIn(grandchildFile);
    EXPECT_TRUE(waitUntil([&] { return !running(pidIn(leaderFile)); })) << "yt-dlp's place lives on";
    ASSERT_TRUE(running(grandchild)) << "nothing was left for the next start to end";
    EXPECT_EQ(QDir(dir.filePath(u"runs"_s)).entryList(QDir::Files).size(), 1);

    StartupCleanup::endLeftoverRuns(dir.filePath(u"runs"_s));
    EXPECT_TRUE(waitUntil([&] { return !running(grandchild); })) << "the run's program lives on";
    EXPECT_TRUE(QDir(dir.filePath(u"runs"_s)).entryList(QDir::Files).isEmpty());
    if (running(grandchild))
        ::kill(grandchild, SIGKILL);
}

// A program runs only once its start is recorded, so a kill at any moment
// after the start leaves the record: the child waits while the record is
// made (a slow one here), and a program that could not start leaves none.
TEST(ChildProcess, AProgramRunsOnlyOnceItsStartIsRecorded)
{
    QTemporaryDir dir;
    const QByteArray shell = "/bin/sh", marker = QFile::encodeName(dir.filePath(u"recorded"_s)),
                     seen = QFile::encodeName(dir.filePath(u"seen"_s));
    QByteArray script = R"(if [ -e "$0" ]; then echo yes > "$1"; else echo no > "$1"; fi)";
    QByteArray markerText = marker, seenText = seen;
    char *argv[] = {const_cast<char *>(shell.constData()), const_cast<char *>("-c"), script.data(), markerText.data(),
                    seenText.data(), nullptr};
    ChildSpawn::Setup setup;
    setup.program = shell.constData();
    setup.argv = argv;
    setup.envp = environ;
    pid_t held = 0;
    setup.whileHeld = [&](pid_t pid) {
        held = pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFile record(QFile::decodeName(marker));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    };
    int error = 0;
    const pid_t pid = ChildSpawn::start(setup, error);
    ASSERT_GT(pid, 0) << error;
    EXPECT_EQ(held, pid);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QFile answer(QFile::decodeName(seen));
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer.readAll(), "yes\n") << "the program ran before its start was recorded";

    const QString runs = dir.filePath(u"runs"_s);
    StartupCleanup::endLeftoverRuns(runs);
    EXPECT_THROW(ChildProcess({dir.filePath(u"missing"_s), {}, std::nullopt, -1}), std::runtime_error);
    EXPECT_TRUE(QDir(runs).entryList(QDir::Files).isEmpty()) << "a record of a program that never ran";
}

// A record that does not fit the group now under its number (another start
// time: the number was reused) or that comes from another boot ends nothing.
TEST(ChildProcess, ARecordOfAnotherProcessEndsNothing)
{
    QTemporaryDir dir;
    ChildProcess other({u"/bin/sh"_s, {u"-c"_s, u"exec sleep 60"_s}, std::nullopt, -1});
    pid_t pid = 0;
    // Our own child, in a group of its own.
    ASSERT_TRUE(waitUntil([&] {
        for (const pid_t id : processIds()) {
            const auto stat = processStat(id);
            if (stat && stat->parent() == ::getpid() && stat->group() == id && commandLineOf(id).startsWith("sleep"))
                pid = id;
        }
        return pid > 0;
    }));
    QFile bootFile(u"/proc/sys/kernel/random/boot_id"_s);
    ASSERT_TRUE(bootFile.open(QIODevice::ReadOnly));
    const QByteArray boot = bootFile.readAll().trimmed();
    const auto stat = processStat(pid);
    ASSERT_TRUE(stat);
    const QByteArray started = stat->started();

    const QByteArray records[] = {
        boot + ' ' + QByteArray::number(started.toULongLong() + 1) + '\n',
        "00000000-0000-0000-0000-000000000000 " + started + '\n',
        "garbage\n",
    };
    for (const QByteArray &record : records) {
        SCOPED_TRACE(record.toStdString());
        QDir().mkpath(dir.filePath(u"runs"_s));
        QFile file(dir.filePath(u"runs/%1"_s.arg(pid)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record);
        file.close();
        StartupCleanup::endLeftoverRuns(dir.filePath(u"runs"_s));
        EXPECT_TRUE(running(pid));
        EXPECT_FALSE(file.exists());
    }
}

#include "engine/ChildProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

// A stop reaches the programs the child started too: yt-dlp runs ffmpeg, and
// neither may outlive its run.
TEST(ChildProcess, TerminateEndsTheChildsOwnChildren)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(u"grandchild"_qs);
    ChildProcess child({u"/bin/sh"_qs,
                        {u"-c"_qs, u"sleep 60 & echo $! > \"$0\"; wait"_qs, pidFile},
                        std::nullopt,
                        -1});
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

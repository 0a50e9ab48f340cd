#include "engine/RunGroupsLinux.h"

#include "settings/AppPaths.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::mutex folderLock;
QString recordFolder; // under folderLock

struct ProcessStat
{
    pid_t group = 0;
    quint64 started = 0; // clock ticks after boot
};

// The group and start time of a process, from /proc/<pid>/stat.
std::optional<ProcessStat> statOf(pid_t pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The name in parentheses may hold anything; the fields follow the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state (field 3), parent, group (5), … start time (22).
    if (fields.size() < 20 || fields[0] == "Z")
        return std::nullopt;
    bool groupOk = false, startOk = false;
    ProcessStat stat{pid_t(fields[2].toInt(&groupOk)), fields[19].toULongLong(&startOk)};
    if (!groupOk || !startOk)
        return std::nullopt;
    return stat;
}

QByteArray bootId()
{
    QFile file(u"/proc/sys/kernel/random/boot_id"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool ownedByUs(pid_t pid)
{
    struct stat info = {};
    return ::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &info) == 0 && info.st_uid == ::getuid();
}

// Kills one process through a descriptor naming it, so that an id reused
// between the check and the signal is never hit.
void killExactly(pid_t pid, quint64 started)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return;
    // Checked again once the descriptor holds the process.
    const auto stat = statOf(pid);
    if (stat && stat->started == started)
        ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    ::close(fd);
}

void endGroup(pid_t group, quint64 leaderStarted)
{
    struct Member
    {
        pid_t pid;
        quint64 started;
    };
    std::vector<Member> members;
    bool reused = false;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        const auto stat = statOf(pid);
        if (!stat || stat->group != group)
            continue;
        // The group's id was the leader's: a leader of another start time, or
        // a member older than ours, means the id now names someone else's group.
        if ((pid == group && stat->started != leaderStarted) || stat->started < leaderStarted || !ownedByUs(pid))
            reused = true;
        members.push_back({pid, stat->started});
    }
    if (reused)
        return;
    for (const Member &member : members)
        killExactly(member.pid, member.started);
}

} // namespace

void RunGroups::recordIn(const QString &folder)
{
    AppPaths::ensureDirectory(folder);
    std::lock_guard guard(folderLock);
    recordFolder = folder;
}

void RunGroups::record(pid_t leader)
{
    QString folder;
    {
        std::lock_guard guard(folderLock);
        folder = recordFolder;
    }
    const auto stat = statOf(leader);
    if (folder.isEmpty() || !stat)
        return;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::number(leader)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const QByteArray text = bootId() + ' ' + QByteArray::number(stat->started) + '\n';
    const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    ::close(fd);
    if (written != text.size())
        ::unlink(path.constData());
}

void RunGroups::forget(pid_t leader)
{
    QString folder;
    {
        std::lock_guard guard(folderLock);
        folder = recordFolder;
    }
    if (!folder.isEmpty())
        ::unlink(QFile::encodeName(QDir(folder).filePath(QString::number(leader))).constData());
}

void RunGroups::endRecorded(const QString &folder)
{
    const QByteArray boot = bootId();
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t group = pid_t(name.toInt(&number));
        QFile file(dir.filePath(name));
        const QList<QByteArray> fields = file.open(QIODevice::ReadOnly) ? file.read(200).trimmed().split(' ')
                                                                        : QList<QByteArray>();
        file.close();
        bool startOk = false;
        const quint64 started = fields.size() == 2 ? fields[1].toULongLong(&startOk) : 0;
        // A record of an earlier boot names nothing that still runs.
        if (number && group > 1 && startOk && !boot.isEmpty() && fields[0] == boot)
            endGroup(group, started);
        QFile::remove(dir.filePath(name));
    }
}

#include "engine/ChildProcess.h"

#include "engine/RunGroupsLinux.h"
#include "resolver/ChildSpawnLinux.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char **environ;

namespace {

// Straight system calls: glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
int pidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

void pidfdSignal(int fd, int signal) { ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0); }

} // namespace

ChildProcess::ChildProcess(const Options &options)
{
    const ChildSpawn::Words argv(QStringList{options.program} + options.arguments);
    std::optional<ChildSpawn::Words> envp;
    if (options.environment)
        envp.emplace(*options.environment);

    // A group of its own, so a stop also reaches the programs it starts
    // (yt-dlp runs ffmpeg): no child of ours outlives its run.
    ChildSpawn::Setup setup;
    setup.program = argv.first();
    setup.argv = argv.data();
    setup.envp = envp ? envp->data() : environ;
    setup.outputFd = options.outputFd;
    setup.errorFd = options.outputFd;
    setup.ownGroup = true;
    // What it starts outlives it when the application is killed: the next
    // start ends that group. Recorded before the program runs, so a kill at
    // any moment leaves the record.
    pid_t recorded = -1;
    setup.whileHeld = [&recorded](pid_t child) {
        RunGroups::record(child);
        recorded = child;
    };
    int failure = 0;
    const pid_t pid = ChildSpawn::start(setup, failure);
    if (pid < 0) {
        if (recorded > 0)
            RunGroups::forget(recorded);
        throw std::runtime_error(options.program.toStdString() + ": " + std::strerror(failure));
    }
    m_pid = pid;
    m_pidfd = pidfdOpen(pid);
}

ChildProcess::~ChildProcess()
{
    if (!m_status) {
        signalGroup(SIGKILL);
        if (m_pidfd >= 0)
            pidfdSignal(m_pidfd, SIGKILL);
        else
            ::kill(m_pid, SIGKILL);
        reap();
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void ChildProcess::signalGroup(int signal)
{
    // While the child is not reaped its id, and so its group's, cannot be reused.
    if (!m_reaped)
        ::kill(-m_pid, signal);
}

void ChildProcess::terminate()
{
    signalGroup(SIGTERM);
    // The descriptor names this child only, so a reused process id is never hit.
    if (m_pidfd >= 0)
        pidfdSignal(m_pidfd, SIGTERM);
    else if (!m_reaped)
        ::kill(m_pid, SIGTERM);
}

void ChildProcess::kill()
{
    signalGroup(SIGKILL);
    if (m_pidfd >= 0)
        pidfdSignal(m_pidfd, SIGKILL);
    else if (!m_reaped)
        ::kill(m_pid, SIGKILL);
}

bool ChildProcess::waitForExit(int ms)
{
    if (m_status)
        return true;
    if (m_pidfd < 0) {
        if (ms < 0) {
            reap();
            return true;
        }
        siginfo_t info = {};
        for (int waited = 0;; waited += 10) {
            info.si_pid = 0;
            if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
                return true;
            if (waited >= ms)
                return false;
            ::usleep(10000);
        }
    }
    pollfd entry{m_pidfd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

int ChildProcess::reap()
{
    if (m_status)
        return *m_status;
    int raw = 0;
    while (::waitpid(m_pid, &raw, 0) < 0) {
        if (errno != EINTR) {
            m_status = -1;
            m_reaped = true;
            RunGroups::forget(m_pid);
            return -1;
        }
    }
    m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    m_reaped = true;
    RunGroups::forget(m_pid);
    return *m_status;
}

QStringList ChildProcess::environmentWith(const QStringList &changes)
{
    QStringList result;
    QStringList names;
    for (const QString &change : changes)
        names << change.section(u'=', 0, 0) + u'=';
    for (char **entry = environ; entry && *entry; ++entry) {
        const QString text = QFile::decodeName(*entry);
        bool replaced = false;
        for (const QString &name : names)
            replaced = replaced || text.startsWith(name);
        if (!replaced)
            result << text;
    }
    return result + changes;
}

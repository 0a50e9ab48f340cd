#include "resolver/ChildSpawnLinux.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Between fork and exec only async-signal-safe calls: the parent has threads.
[[noreturn]] void becomeChild(const ChildSpawn::Setup &setup, pid_t parent, int report, const int hold[2])
{
    int code = 0;
    // The parent may have died before the request was made: then no signal would come.
    if (!setup.detached && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
        ::_exit(127);
    if (hold[0] >= 0) {
        // Held until the parent lets go; a parent that ends first lets go of nothing.
        ::close(hold[1]);
        char go = 0;
        ssize_t got;
        while ((got = ::read(hold[0], &go, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1)
            ::_exit(127);
    }
    if (setup.ownGroup && ::setpgid(0, 0) != 0)
        code = errno;
    for (int signal = 1; signal < NSIG && code == 0; ++signal)
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const int null = ::open("/dev/null", O_RDWR);
    const int out = setup.outputFd >= 0 ? setup.outputFd : null;
    const int err = setup.errorFd >= 0 ? setup.errorFd : null;
    if (code == 0 && (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0))
        code = errno;
    if (code == 0) {
        // No descriptor of ours (another run's pipe, say) reaches the program;
        // the report pipe closes itself at exec.
        if (report > 3)
            ::close_range(3, unsigned(report - 1), 0);
        ::close_range(unsigned(report + 1), ~0U, 0);
        ::execve(setup.program, setup.argv, setup.envp);
        code = errno;
    }
    while (::write(report, &code, sizeof code) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

} // namespace

pid_t ChildSpawn::start(const Setup &setup, int &error)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    int hold[2] = {-1, -1};
    if (setup.whileHeld && !setup.detached && ::pipe2(hold, O_CLOEXEC) != 0) {
        error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0 && setup.detached) {
        // A new session, then a second fork: the program is no child of ours
        // and can never take a terminal; this middle process ends at once.
        int code = ::setsid() < 0 ? errno : 0;
        const pid_t program = code == 0 ? ::fork() : -1;
        if (program == 0)
            becomeChild(setup, ::getpid(), report[1], hold);
        if (program < 0) {
            code = code != 0 ? code : errno;
            while (::write(report[1], &code, sizeof code) < 0 && errno == EINTR) {
            }
        }
        ::_exit(0);
    }
    if (pid == 0)
        becomeChild(setup, parent, report[1], hold);
    const int forkError = errno;
    ::close(report[1]);
    if (hold[0] >= 0)
        ::close(hold[0]);
    if (pid < 0) {
        ::close(report[0]);
        if (hold[1] >= 0)
            ::close(hold[1]);
        error = forkError;
        return -1;
    }
    if (hold[1] >= 0) {
        setup.whileHeld(pid);
        const char go = 1;
        while (::write(hold[1], &go, 1) < 0 && errno == EINTR) {
        }
        ::close(hold[1]);
    }
    // The pipe ends without data once the exec succeeded.
    int code = 0;
    ssize_t got;
    while ((got = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (setup.detached || got > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (got > 0) {
        error = code;
        return -1;
    }
    return setup.detached ? 0 : pid;
}

ChildSpawn::Words::Words(const QStringList &items)
{
    m_storage.reserve(size_t(items.size()));
    for (const QString &item : items)
        m_storage.push_back(QFile::encodeName(item));
    for (QByteArray &item : m_storage)
        m_pointers.push_back(item.data());
    m_pointers.push_back(nullptr);
}

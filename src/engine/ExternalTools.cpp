#include "engine/ExternalTools.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

QStringList ExternalTools::systemFolders()
{
    return {u"/usr/local/bin"_qs, u"/usr/bin"_qs, QDir::home().filePath(u".local/bin"_qs)};
}

namespace {

// posix_spawn rather than QProcess: it needs no event loop, and it leaves
// the parent's state alone, which keeps thread checkers usable in tests.
struct FileActions
{
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    posix_spawn_file_actions_t actions;
};

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::optional<ExternalTools::Finished> ExternalTools::run(const Launch &launch)
{
    const QByteArray program = QFile::encodeName(launch.program);
    std::vector<QByteArray> texts{program};
    for (const QString &argument : launch.arguments)
        texts.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int output[2] = {-1, -1};
    if (launch.keepOutput && ::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch.keepOutput)
        posix_spawn_file_actions_adddup2(&files.actions, output[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &files.actions, nullptr, argv.data(), environ);
    closeQuietly(output[1]);
    if (spawned != 0) {
        closeQuietly(output[0]);
        return std::nullopt;
    }

    Finished finished;
    if (launch.keepOutput) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(output[0], buffer, sizeof buffer);
            if (got > 0)
                finished.output.append(buffer, got);
            else if (got == 0 || errno != EINTR)
                break;
        }
        closeQuietly(output[0]);
    }
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    finished.exitStatus = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

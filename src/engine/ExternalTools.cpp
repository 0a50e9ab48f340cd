#include "engine/ExternalTools.h"

#include "resolver/ChildSpawnLinux.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

extern char **environ;

QStringList ExternalTools::systemFolders()
{
    return {u"/usr/local/bin"_s, u"/usr/bin"_s, QDir::home().filePath(u".local/bin"_s)};
}

namespace {

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::optional<ExternalTools::Finished> ExternalTools::run(const Launch &launch)
{
    const ChildSpawn::Words argv(QStringList{launch.program} + launch.arguments);

    int output[2] = {-1, -1};
    if (launch.keepOutput && ::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    ChildSpawn::Setup setup;
    setup.program = argv.first();
    setup.argv = argv.data();
    setup.envp = environ;
    setup.outputFd = launch.keepOutput ? output[1] : -1;
    int error = 0;
    const pid_t pid = ChildSpawn::start(setup, error);
    closeQuietly(output[1]);
    if (pid < 0) {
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

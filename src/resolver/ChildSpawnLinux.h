#pragma once

#include <QByteArray>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <vector>

// Starts a child program that inherits only standard input, output and
// error. A child that is not detached dies with this process: the kernel
// sends it SIGKILL when the thread that started it ends (PR_SET_PDEATHSIG),
// so a killed application leaves no yt-dlp or ffmpeg running; every caller
// waits for such a child on the thread that started it, so that thread
// outlives the child. A detached child (a file manager, say) is nobody's
// child: it runs on in a session of its own. Linux only.
namespace ChildSpawn {

struct Setup
{
    const char *program = nullptr; // an explicit path, never looked up
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    int outputFd = -1;     // standard output; -1: the null device
    int errorFd = -1;      // standard error; -1: the null device
    bool ownGroup = false; // a process group of its own
    bool detached = false; // outlives this process, in a new session; never waited for
    // Runs here with the child's id while the child waits before its exec,
    // so what it records exists before the program can do anything (not for
    // a detached child).
    std::function<void(pid_t)> whileHeld;
};

// Texts (a program's words, an environment's entries) as the NUL-ended array
// of C strings that exec takes, kept alive as long as this is.
class Words
{
public:
    explicit Words(const QStringList &items);
    char *const *data() const { return m_pointers.data(); }
    // The first text: a program's path.
    const char *first() const { return m_pointers.front(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

// The child's process id (0 for a detached child, which is no longer ours);
// on failure -1 with `error` set to the errno of the fork or of the
// program's exec.
pid_t start(const Setup &setup, int &error);

} // namespace ChildSpawn

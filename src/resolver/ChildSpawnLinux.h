#pragma once

#include <sys/types.h>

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
};

// The child's process id (0 for a detached child, which is no longer ours);
// on failure -1 with `error` set to the errno of the fork or of the
// program's exec.
pid_t start(const Setup &setup, int &error);

} // namespace ChildSpawn

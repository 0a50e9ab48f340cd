#pragma once

#include <sys/types.h>

// Starts a child program that dies with this process: the kernel sends it
// SIGKILL when the thread that started it ends (PR_SET_PDEATHSIG), so a
// killed application leaves no yt-dlp or ffmpeg running. Every caller here
// waits for its child on the thread that started it, so that thread outlives
// the child. Linux only.
namespace ChildSpawn {

struct Setup
{
    const char *program = nullptr; // an explicit path, never looked up
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    int outputFd = -1;     // standard output; -1: the null device
    int errorFd = -1;      // standard error; -1: the null device
    bool ownGroup = false; // a process group of its own
};

// The child's process id; on failure -1 with `error` set to the errno of the
// fork or of the program's exec.
pid_t start(const Setup &setup, int &error);

} // namespace ChildSpawn

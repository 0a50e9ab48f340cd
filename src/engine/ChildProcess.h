#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// One child program started at an explicit path with an explicit argument
// list (never through a shell), with standard input from the null device and
// standard output and error both going to one descriptor. The thread that
// made it waits for it and reaps it (the child is killed when that thread
// ends, and with this process); terminate() may come from any thread and
// never reaches another process, also after the child has exited.
class ChildProcess
{
public:
    struct Options
    {
        QString program;
        QStringList arguments;
        // "NAME=value" entries; none means this process's own environment.
        std::optional<QStringList> environment;
        // Receives standard output and standard error; -1 means the null device.
        int outputFd = -1;
    };

    // Throws std::runtime_error with the launch error's text.
    explicit ChildProcess(const Options &options);
    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Asks the child to end (SIGTERM).
    void terminate();
    // Ends the child and its group at once (SIGKILL); from any thread, like terminate().
    void kill();
    // Readable once the child has exited; for poll().
    int exitFd() const { return m_pidfd; }
    // Waits at most `ms` milliseconds (-1: no limit); true once the child has exited.
    bool waitForExit(int ms);
    // Reaps the child, waiting for it: its exit code, or -1 when a signal ended it.
    int reap();

    // The environment of this process with `changes` ("NAME=value") put in.
    static QStringList environmentWith(const QStringList &changes);

private:
    // Signals the child's whole process group.
    void signalGroup(int signal);

    int m_pid = -1;
    int m_pidfd = -1;
    std::optional<int> m_status;        // owner thread only
    std::atomic<bool> m_reaped = false; // read by terminate() without the pidfd
};

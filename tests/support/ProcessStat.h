#pragma once

// What the kernel says of a process in /proc/<pid>/stat, for tests that
// watch the programs the application starts.
#include <QByteArray>
#include <QList>

#include <optional>

#include <sys/types.h>

struct ProcessStat
{
    QByteArray name;          // the command's name, which may hold spaces and ')'
    QList<QByteArray> fields; // after the name: state, parent, group, session, …

    char state() const { return fields.isEmpty() || fields[0].isEmpty() ? '\0' : fields[0][0]; }
    pid_t parent() const { return pid_t(fields.value(1).toInt()); }
    pid_t group() const { return pid_t(fields.value(2).toInt()); }
    pid_t session() const { return pid_t(fields.value(3).toInt()); }
    // Clock ticks after boot; with the boot's id it names one process for good.
    QByteArray started() const { return fields.value(19); }
};

// Nothing once the process is gone.
std::optional<ProcessStat> processStat(pid_t pid);

// Every process id now in /proc.
QList<pid_t> processIds();

// The process runs and is no zombie waiting to be reaped.
bool running(pid_t pid);

// Its command line as exec gave it, NUL-separated.
QByteArray commandLineOf(pid_t pid);

// Whether a started program has got as far as its own sleep. Its command line
// names it from the exec on, but the dynamic loader and the program's start
// still open (and close again) libraries and locale files after that: a look
// at its descriptors is only fair once it waits in the kernel.
bool programAsleep(pid_t pid, const QByteArray &program);

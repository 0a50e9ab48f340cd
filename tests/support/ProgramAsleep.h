#pragma once

// Whether a started program has got as far as its own sleep. Its command line
// names it from the exec on, but the dynamic loader and the program's start
// still open (and close again) libraries and locale files after that: a look
// at its descriptors is only fair once it waits in the kernel.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

inline bool programAsleep(pid_t pid, const QByteArray &program)
{
    if (pid <= 0)
        return false;
    QFile command(QString::fromLatin1("/proc/%1/cmdline").arg(pid));
    if (!command.open(QIODevice::ReadOnly) || !command.readAll().startsWith(program))
        return false;
    // The state follows the command's name, which may hold spaces and ')'.
    QFile stat(QString::fromLatin1("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) == 'S';
}

#include "support/ProcessStat.h"

#include <QDir>
#include <QFile>
#include <QString>

std::optional<ProcessStat> processStat(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile file(QString::fromLatin1("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state parent …"
    const QByteArray line = file.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    return ProcessStat{line.mid(open + 1, close - open - 1), line.mid(close + 2).trimmed().split(' ')};
}

QList<pid_t> processIds()
{
    QList<pid_t> ids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int id = entry.toInt(&number);
        if (number && id > 0)
            ids << pid_t(id);
    }
    return ids;
}

bool running(pid_t pid)
{
    const auto stat = processStat(pid);
    return stat && stat->state() != 'Z';
}

QByteArray commandLineOf(pid_t pid)
{
    QFile file(QString::fromLatin1("/proc/%1/cmdline").arg(pid));
    return pid > 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool programAsleep(pid_t pid, const QByteArray &program)
{
    const auto stat = processStat(pid);
    return stat && commandLineOf(pid).startsWith(program) && stat->state() == 'S';
}

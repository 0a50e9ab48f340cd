#include "engine/ExternalTools.h"

#include <QDir>
#include <QProcess>

#include <sys/stat.h>

QStringList ExternalTools::systemFolders()
{
    return {u"/usr/local/bin"_qs, u"/usr/bin"_qs, QDir::home().filePath(u".local/bin"_qs)};
}

std::optional<ExternalTools::Finished> ExternalTools::run(const Launch &launch)
{
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    // Unread pipes could fill and stall the child, so unwanted output goes nowhere.
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!launch.keepOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (launch.privateFiles)
        process.setChildProcessModifier([] { ::umask(077); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    process.waitForFinished(-1);
    Finished finished;
    finished.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (launch.keepOutput)
        finished.output = process.readAllStandardOutput();
    return finished;
}

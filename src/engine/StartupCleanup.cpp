#include "engine/StartupCleanup.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void removeOwn(const QString &folder, const QString &pattern)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        struct stat info = {};
        // The temporary folder is shared with other users.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::getuid())
            continue;
        if (S_ISDIR(info.st_mode))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace

void StartupCleanup::removeLeftovers(const QString &downloadFolder, const QString &temporaryFolder)
{
    removeOwn(downloadFolder, u".vrl-*"_s);
    removeOwn(temporaryFolder, u"vr-*"_s);
}

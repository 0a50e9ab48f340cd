#include "settings/AppLog.h"

#include "settings/AppPaths.h"
#include "settings/Redact.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr qint64 restartAbove = 300000;

// Guards the log file: the size check, the delete and the append are one step.
QMutex fileLock;

} // namespace

void AppLog::write(const QString &message)
{
    QMutexLocker locker(&fileLock);
    // Stamped under the lock so the lines of concurrent callers stay in time order.
    const QByteArray line =
        (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + Redact::credentials(message) + u'\n').toUtf8();
    AppPaths::ensureDirectory(AppPaths::support());
    const QString path = AppPaths::logFile();
    const QFileInfo info(path);
    if (info.exists() && info.size() > restartAbove)
        QFile::remove(path);

    // The log names the user's downloads: readable by its user only, also when an older file was not.
    constexpr QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append, own)) {
        file.setPermissions(own);
        file.write(line);
        return;
    }
    // The file could not be opened for appending: write the line as its whole content.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, own)) {
        file.setPermissions(own);
        file.write(line);
    }
}

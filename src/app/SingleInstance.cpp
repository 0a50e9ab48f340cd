#include "app/SingleInstance.h"

#include "settings/AppPaths.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool SingleInstance::acquire()
{
    AppPaths::ensureDirectory(AppPaths::support());
    const QByteArray path = QFile::encodeName(QDir(AppPaths::support()).filePath(u"instance.lock"_s));
    // The user's own file: another user who could open it could hold a lock on it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    ::fchmod(fd, 0600);
    // The descriptor stays open on purpose: closing it would drop the lock.
    return ::lockf(fd, F_TLOCK, 0) == 0;
}

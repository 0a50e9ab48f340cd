#include "app/SingleInstance.h"

#include "settings/AppPaths.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool SingleInstance::acquire()
{
    AppPaths::ensureDirectory(AppPaths::support());
    const QByteArray path = QFile::encodeName(QDir(AppPaths::support()).filePath(u"instance.lock"_qs));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;
    // The descriptor stays open on purpose: closing it would drop the lock.
    return ::lockf(fd, F_TLOCK, 0) == 0;
}

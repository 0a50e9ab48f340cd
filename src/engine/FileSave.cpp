#include "engine/FileSave.h"

#include "sites/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace FileSave {

namespace {
constexpr qsizetype nameBytes = 255;
// Past this many " (n)" names the last one is answered as it stands.
constexpr int lastCounter = 500;
// Enough of a file's start for every media signature the checks look for.
constexpr qint64 headerLength = 32;
} // namespace

QString uniqueURL(const QString &directory, const QString &stem, const QString &ext)
{
    const QString base = SiteLogic::sanitizeFilename(stem);
    QString extension = ext;
    while (extension.startsWith(u'.'))
        extension.remove(0, 1);
    while (extension.endsWith(u'.'))
        extension.chop(1);
    extension = extension.toLower();
    const QDir folder(directory);
    // The whole name, counter and extension included, within the file system's 255 bytes.
    const auto named = [&](const QString &suffix) {
        const QString tail = suffix + (extension.isEmpty() ? QString() : u'.' + extension);
        const qsizetype room = nameBytes - tail.toUtf8().size();
        QString fitted = SiteLogic::fitFilenameBytes(base, room);
        if (fitted.isEmpty())
            fitted = SiteLogic::fitFilenameBytes(u"下載"_s, room);
        return folder.filePath(fitted + tail);
    };

    QString candidate = named(QString());
    for (int counter = 2;; ++counter) {
        // A dangling symbolic link also occupies the name.
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
            return candidate;
        if (counter == lastCounter)
            return candidate;
        candidate = named(u" ("_s + QString::number(counter) + u')');
    }
}

namespace {

QString errorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The copy half of a move between file systems; the target is new (O_EXCL).
std::optional<QString> copyInto(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errorText(errno);
    struct stat info = {};
    ::fstat(in, &info);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return errorText(code);
    }
    std::optional<QString> failure;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied == 0)
            break;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            failure = errorText(errno);
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0 && !failure)
        failure = errorText(errno);
    if (failure)
        ::unlink(to.constData());
    return failure;
}

} // namespace

std::optional<QString> move(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno == EINVAL) {
        // A file system without the no-replace rename: a hard link never replaces either.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return std::nullopt;
        }
    }
    if (errno != EXDEV)
        return errorText(errno);
    if (auto failure = copyInto(source, target))
        return failure;
    ::unlink(source.constData());
    return std::nullopt;
}

QByteArray header(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(headerLength);
}

} // namespace FileSave

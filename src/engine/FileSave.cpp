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

// The process's umask, read without changing it (umask() would, for every thread).
mode_t currentUmask()
{
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        // readAll(): a /proc file tells no size, so it is read to its end.
        for (const QByteArray &line : status.readAll().split('\n')) {
            bool ok = false;
            const uint value = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
            if (ok)
                return mode_t(value & 0777);
        }
    }
    return 022;
}

// One read and its whole write: the bytes moved, 0 at the end, -1 with errno.
ssize_t copyChunk(int in, int out)
{
    char buffer[1 << 16];
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    for (ssize_t done = 0; got > 0 && done < got;) {
        const ssize_t put = ::write(out, buffer + done, size_t(got - done));
        if (put < 0 && errno != EINTR)
            return -1;
        done += put > 0 ? put : 0;
    }
    return got;
}

// The copy half of a move between file systems; the target is new (O_EXCL).
std::optional<QString> copyInto(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errorText(errno);
    // Private while it fills; it gets the saved file's mode once whole.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return errorText(code);
    }
    std::optional<QString> failure;
    bool byRange = true;
    for (;;) {
        const ssize_t copied = byRange ? ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) : copyChunk(in, out);
        if (copied == 0)
            break;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // Between some file systems (tmpfs and ext4, say) the kernel
            // copies no range: then by reading and writing, from where it is.
            if (byRange && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                byRange = false;
                continue;
            }
            failure = errorText(errno);
            break;
        }
    }
    ::close(in);
    if (!failure && ::fchmod(out, savedFileMode()) != 0)
        failure = errorText(errno);
    if (::close(out) != 0 && !failure)
        failure = errorText(errno);
    if (failure)
        ::unlink(to.constData());
    return failure;
}

} // namespace

mode_t savedFileMode() { return 0666 & ~currentUmask(); }

std::optional<QString> move(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The mode goes on before the file shows under its name; until then the
    // private folder it comes from keeps it to the user.
    {
        const int fd = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errorText(errno);
        const bool set = ::fchmod(fd, savedFileMode()) == 0;
        const int code = errno;
        ::close(fd);
        if (!set)
            return errorText(code);
    }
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

#include "engine/ToolArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// An entry name that stays inside the unpacking folder.
bool isContained(const char *name)
{
    if (!name || !*name)
        return false;
    const QString text = QString::fromUtf8(name);
    if (text.startsWith(u'/'))
        return false;
    const QStringList parts = text.split(u'/');
    return !parts.contains(u".."_s);
}

// More than any tool needs: a larger archive is refused rather than filling the disk.
constexpr la_int64_t maxUnpacked = la_int64_t(1) << 30;
// A SHA-256 digest written out in hexadecimal.
constexpr qsizetype sha256HexLength = 64;

// A link target that, read from the folder of the link `name`, stays inside
// the unpacking folder: relative, and never climbing above the folder.
bool linkStaysInside(const char *name, const char *target)
{
    if (!target || !*target || *target == '/')
        return false;
    QStringList at = QString::fromUtf8(name).split(u'/', Qt::SkipEmptyParts);
    if (!at.isEmpty())
        at.removeLast();
    for (const QString &part : QString::fromUtf8(target).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"."_s)
            continue;
        if (part != u".."_s)
            at.append(part);
        else if (at.isEmpty())
            return false;
        else
            at.removeLast();
    }
    return true;
}

// After unpacking: each link really resolves inside the folder (one link may
// lead through another, which the names alone do not show).
bool linksResolveInside(const QStringList &links, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    for (const QString &link : links) {
        const QString real = QFileInfo(link).canonicalFilePath();
        if (root.isEmpty() || real.isEmpty() || !(real == root || real.startsWith(root + u'/')))
            return false;
    }
    return true;
}

struct ReaderClose
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriterClose
{
    void operator()(archive *a) const { archive_write_free(a); }
};

} // namespace

bool ToolArchive::unzip(const QString &archivePath, const QString &folder)
{
    std::unique_ptr<archive, ReaderClose> reader(archive_read_new());
    std::unique_ptr<archive, WriterClose> writer(archive_write_disk_new());
    if (!reader || !writer)
        return false;
    archive_read_support_format_zip(reader.get());
    // The umask applies and set-id bits are dropped. Entries are written at
    // absolute paths inside the folder (names were checked above), and
    // libarchive itself refuses ".." and writing through a symbolic link.
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    const QByteArray file = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader.get(), file.constData(), 1 << 16) != ARCHIVE_OK)
        return false;
    const QDir target(folder);
    la_int64_t unpacked = 0;
    QStringList links;
    for (;;) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            return linksResolveInside(links, folder);
        if (next != ARCHIVE_OK)
            return false;
        const char *hardlink = archive_entry_hardlink(entry);
        if (!isContained(archive_entry_pathname(entry)) || (hardlink && !isContained(hardlink)))
            return false;
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            if (!linkStaysInside(archive_entry_pathname(entry), archive_entry_symlink(entry)))
                return false;
            links << target.filePath(QFile::decodeName(archive_entry_pathname(entry)));
        }
        // The sizes the archive declares are refused before anything is written.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxUnpacked - unpacked)
            return false;
        archive_entry_copy_pathname(
            entry, QFile::encodeName(target.filePath(QFile::decodeName(archive_entry_pathname(entry)))).constData());
        if (hardlink)
            archive_entry_copy_hardlink(entry,
                                        QFile::encodeName(target.filePath(QFile::decodeName(hardlink))).constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return false;
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int status;
        while ((status = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // What really comes out counts too: a declared size can lie.
            unpacked += la_int64_t(size);
            if (unpacked > maxUnpacked || archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return false;
        }
        if (status != ARCHIVE_EOF || archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return false;
    }
}

bool ToolArchive::gunzip(const QString &archivePath, QFile &out)
{
    gzFile in = gzopen(QFile::encodeName(archivePath).constData(), "rbe");
    if (!in)
        return false;
    // zlib would pass plain input through unchanged; gunzip refuses it.
    bool ok = gzdirect(in) == 0;
    char buffer[1 << 16];
    la_int64_t unpacked = 0;
    while (ok) {
        const int got = gzread(in, buffer, sizeof buffer);
        if (got < 0)
            ok = false;
        else if (got == 0)
            break;
        else if ((unpacked += got) > maxUnpacked || out.write(buffer, got) != got)
            ok = false;
    }
    const bool closed = gzclose_r(in) == Z_OK;
    return ok && closed && out.flush();
}

QString ToolArchive::sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> ToolArchive::publishedDigest(const QString &sums, const QString &fileName)
{
    for (const QString &line : sums.split(u'\n')) {
        const QString trimmed = line.trimmed();
        const qsizetype gap = trimmed.indexOf(u' ');
        if (gap != sha256HexLength)
            continue;
        QString name = trimmed.mid(gap).trimmed();
        if (name.startsWith(u'*'))
            name.remove(0, 1);
        if (name != fileName)
            continue;
        const QString digest = trimmed.left(sha256HexLength).toLower();
        const bool hex = std::all_of(digest.begin(), digest.end(),
                                     [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
        if (hex)
            return digest;
    }
    return std::nullopt;
}

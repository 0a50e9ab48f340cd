// The unpacking of downloaded tool archives, on real zip and gzip files.
#include "engine/ToolArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One entry of a test zip. writeZip looks at the fields in a fixed order: a non-empty link makes a
// symbolic link, otherwise a non-zero zeros sets the size and the content, and only then do bytes
// count. The helpers file, link and zeros below each fill one of the three and leave the others
// empty.
struct Entry
{
    QString name;
    QByteArray bytes; // a regular file's data
    QString link;     // a symbolic link's target, when not empty
    qint64 zeros = 0; // a regular file of this many zero bytes instead
};

void writeZip(const QString &path, const QList<Entry> &entries)
{
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    // The lowest compression level keeps the gigabyte of zeros used further down quick to write,
    // and it still shrinks to a small file.
    archive_write_set_options(zip, "zip:compression-level=1");
    ASSERT_EQ(archive_write_open_filename(zip, QFile::encodeName(path).constData()), ARCHIVE_OK);
    // One block of 1 MiB is written again and again, so an entry of 1 GiB + 1 byte takes 1024 full
    // blocks and a last write of 1 byte, without a gigabyte held in memory.
    const QByteArray chunk(1 << 20, '\0');
    for (const Entry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        if (!e.link.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.link.toUtf8().constData());
            archive_write_header(zip, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0755);
            archive_entry_set_size(entry, e.zeros ? e.zeros : e.bytes.size());
            archive_write_header(zip, entry);
            if (e.zeros) {
                for (qint64 left = e.zeros; left > 0; left -= chunk.size())
                    archive_write_data(zip, chunk.constData(), size_t(std::min<qint64>(left, chunk.size())));
            } else {
                archive_write_data(zip, e.bytes.constData(), size_t(e.bytes.size()));
            }
        }
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
}

// Every file and link in the folder, by relative path, "name -> target" for links.
QStringList listing(const QString &folder)
{
    QStringList out;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const QString &)> walk = [&](const QString &at) {
        for (const QFileInfo &info : QDir(at).entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString name = QDir(folder).relativeFilePath(info.filePath());
            // Links are tested before folders, since isDir() follows a link: one that points to
            // its own folder would otherwise send walk round in circles.
            if (info.isSymLink())
                out << name + u" -> "_s + QFile::symLinkTarget(info.filePath());
            else if (info.isDir())
                walk(info.filePath());
            else
                out << name;
        }
    };
    walk(folder);
    return out;
}

constexpr qint64 gib = qint64(1) << 30;

Entry file(const QString &name, const QByteArray &bytes) { return Entry{name, bytes, QString(), 0}; }

Entry link(const QString &name, const QString &target) { return Entry{name, QByteArray(), target, 0}; }

Entry zeros(const QString &name, qint64 count) { return Entry{name, QByteArray(), QString(), count}; }

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Compresses the bytes into one complete gzip member, by way of a temporary file because gzopen
// writes to a path. The result is empty when that file cannot be read back.
QByteArray gzipMember(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"m.gz"_s);
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb1");
    gzwrite(out, bytes.constData(), unsigned(bytes.size()));
    // Closing writes the buffered data and the trailer, so the file is read only afterwards.
    gzclose(out);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A relative target counts from the folder of the link, not from the top: "b/c/l" to "../../a/f"
// climbs two levels and ends at "a/f", still inside. "here/.." looks harmless as text, but "here"
// is a link to the folder itself, so its parent lies outside.
TEST(ToolArchive, LinksStayInsideTheToolFolder)
{
    struct Case
    {
        const char *what;
        QList<Entry> entries;
        bool accepted;
    };
    const Case cases[] = {
        {"link beside its target", {file(u"lib/libx.so.1"_s, "elf"), link(u"lib/libx.so"_s, u"libx.so.1"_s)}, true},
        {"link up and down inside", {file(u"a/f"_s, "x"), link(u"b/c/l"_s, u"../../a/f"_s)}, true},
        {"link to a folder inside", {file(u"_internal/f"_s, "x"), link(u"l"_s, u"./_internal"_s)}, true},
        {"absolute target", {file(u"f"_s, "x"), link(u"l"_s, u"/etc/passwd"_s)}, false},
        {"absolute target of a folder", {link(u"l"_s, u"/tmp"_s)}, false},
        {"target above the folder", {link(u"a/l"_s, u"../../outside"_s)}, false},
        {"climbing through a link to the folder itself", {link(u"here"_s, u"."_s), link(u"l"_s, u"here/.."_s)}, false},
        {"target that does not exist", {link(u"l"_s, u"missing"_s)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString zip = dir.filePath(u"a.zip"_s);
        const QString folder = dir.filePath(u"out"_s);
        QDir().mkpath(folder);
        writeZip(zip, c.entries);
        EXPECT_EQ(ToolArchive::unzip(zip, folder), c.accepted) << listing(folder).join(u", "_s).toStdString();
        if (c.accepted) {
            // exists() follows links, so this also fails for a link that was created but leads
            // nowhere.
            for (const Entry &e : c.entries)
                EXPECT_TRUE(QFileInfo(QDir(folder).filePath(e.name)).exists()) << e.name.toStdString();
        }
    }
}

// A gigabyte is far more than a tool needs; past it nothing more is written.
TEST(ToolArchive, UnpackedSizeIsCappedAtOneGibibyte)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"out"_s);
    QDir().mkpath(folder);
    const QString big = dir.filePath(u"big.zip"_s);
    // The size is 1073741825 bytes, one past the limit by this entry alone, whatever came before
    // it.
    writeZip(big, {file(u"small"_s, "x"), zeros(u"huge"_s, gib + 1)});
    EXPECT_FALSE(ToolArchive::unzip(big, folder));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(u"huge"_s))) << "refused before it is written";

    // The gzip stream is counted as it comes out. Concatenated members make
    // one stream: a large output from a small file.
    const QByteArray member = gzipMember(QByteArray(64 << 20, '\0'));
    const QString exact = dir.filePath(u"exact.gz"_s);
    const QString over = dir.filePath(u"over.gz"_s);
    // 16 members of 64 MiB give 1024 MiB, exactly the limit; the extra member in the second file
    // adds the single byte "x".
    writeBytes(exact, member.repeated(16));
    writeBytes(over, member.repeated(16) + gzipMember("x"));
    // The output is discarded, because only the counting matters here.
    QFile sink(u"/dev/null"_s);
    ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
    EXPECT_TRUE(ToolArchive::gunzip(exact, sink)) << "exactly 1 GiB is allowed";
    EXPECT_FALSE(ToolArchive::gunzip(over, sink)) << "one byte more is not";
}

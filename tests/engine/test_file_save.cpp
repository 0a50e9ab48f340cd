#include "engine/FileSave.h"
#include "sites/SiteLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FileSave, UniqueNameSkipsTakenNames)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    EXPECT_EQ(FileSave::uniqueURL(dir.path(), u"Clip"_s, u"mp4"_s), folder.filePath(u"Clip.mp4"_s));
    touch(folder.filePath(u"Clip.mp4"_s));
    touch(folder.filePath(u"Clip (2).mp4"_s));
    EXPECT_EQ(FileSave::uniqueURL(dir.path(), u"Clip"_s, u"mp4"_s), folder.filePath(u"Clip (3).mp4"_s));
    // Dots and capitals of the wished extension do not count.
    EXPECT_EQ(FileSave::uniqueURL(dir.path(), u"Other"_s, u".MP4"_s), folder.filePath(u"Other.mp4"_s));
    // The stem is made safe as one file name.
    const QString odd = FileSave::uniqueURL(dir.path(), u"a/b"_s, u"jpg"_s);
    EXPECT_EQ(QFileInfo(odd).dir().path(), dir.path());
}

TEST(FileSave, AllNamesTakenGivesTheLastNameAndTheMoveRefuses)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    touch(folder.filePath(u"Full.mp4"_s));
    for (int i = 2; i <= 499; ++i)
        touch(folder.filePath(u"Full (%1).mp4"_s.arg(i)), "old");
    const QString last = folder.filePath(u"Full (499).mp4"_s);
    EXPECT_EQ(FileSave::uniqueURL(dir.path(), u"Full"_s, u"mp4"_s), last);

    const QString fresh = folder.filePath(u"fresh.bin"_s);
    touch(fresh, "new");
    EXPECT_TRUE(FileSave::move(fresh, last).has_value());
    EXPECT_EQ(contents(last), "old");
    EXPECT_EQ(contents(fresh), "new");
}

// 80 characters can take far more than a file system's 255 bytes: every name
// tried, counter and extension included, is cut to fit and can really be made.
TEST(FileSave, LongNamesFitTheFileSystem)
{
    QTemporaryDir dir;
    QString emoji;
    for (int i = 0; i < 70; ++i)
        emoji += u"😀"_s;
    // A flag is two code points (8 bytes) and one character; joiners would be removed as invisible.
    QString flags;
    for (int i = 0; i < 40; ++i)
        flags += u"🇹🇼"_s;
    for (const QString &title : {emoji, flags, QString(80, u'字'), QString(80, u'a')}) {
        for (int round = 0; round < 3; ++round) {
            const QString path = FileSave::uniqueURL(dir.path(), title, u"mp4"_s);
            const QString name = QFileInfo(path).fileName();
            EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
            EXPECT_TRUE(name.endsWith(round == 0 ? u".mp4"_s : u" (%1).mp4"_s.arg(round + 1))) << name.toStdString();
            // Cut between characters: the stem is a start of the title.
            const QString stem = name.left(name.lastIndexOf(round == 0 ? u".mp4"_s : u" ("_s));
            EXPECT_TRUE(title.startsWith(stem)) << name.toStdString();
            EXPECT_EQ(SiteLogic::graphemeCount(stem) + SiteLogic::graphemeCount(title.mid(stem.size())),
                      SiteLogic::graphemeCount(title));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
        }
    }
    // A short name keeps all of itself.
    EXPECT_EQ(QFileInfo(FileSave::uniqueURL(dir.path(), emoji.left(40), u"jpg"_s)).fileName(),
              emoji.left(40) + u".jpg"_s);
}

TEST(FileSave, MoveIntoAFreeNameAcrossFolders)
{
    QTemporaryDir source;
    QTemporaryDir target;
    const QString from = QDir(source.path()).filePath(u"a"_s);
    const QString to = QDir(target.path()).filePath(u"b.mp4"_s);
    touch(from, "body");
    EXPECT_FALSE(FileSave::move(from, to).has_value());
    EXPECT_EQ(contents(to), "body");
    EXPECT_FALSE(QFile::exists(from));
    // A missing source is an error, not a silent success.
    EXPECT_TRUE(FileSave::move(from, QDir(target.path()).filePath(u"c"_s)).has_value());
}

// The moved file gets the mode of a file the user makes, whatever the private
// mode of the temporary, by a rename and by a copy to another file system
// (/dev/shm, where the machine has it on one of its own).
TEST(FileSave, MovedFileGetsTheUsersModeOnEveryKindOfMove)
{
    QTemporaryDir source;
    QTemporaryDir target;
    std::vector<std::pair<QString, QString>> places{{source.path(), target.path()}};
    struct stat shm = {}, tmp = {};
    std::optional<QTemporaryDir> other;
    if (::stat("/dev/shm", &shm) == 0 && ::stat(QFile::encodeName(source.path()).constData(), &tmp) == 0
        && shm.st_dev != tmp.st_dev && ::access("/dev/shm", W_OK) == 0) {
        other.emplace(u"/dev/shm/vandrel-test-XXXXXX"_s);
        places.emplace_back(other->path(), target.path());
    }
    const std::pair<mode_t, mode_t> masks[] = {{022, 0644}, {002, 0664}, {027, 0640}, {077, 0600}};
    int made = 0;
    for (const auto &[from, to] : places) {
        for (const auto &[mask, expected] : masks) {
            SCOPED_TRACE(from.toStdString() + " umask " + std::to_string(mask));
            const QString file = QDir(from).filePath(u"vr-%1"_s.arg(++made));
            touch(file, "body");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
            const mode_t before = ::umask(mask);
            const QString saved = QDir(to).filePath(u"saved %1.jpg"_s.arg(made));
            const auto failure = FileSave::move(file, saved);
            ::umask(before);
            ASSERT_FALSE(failure.has_value()) << failure->toStdString();
            struct stat info = {};
            ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, expected);
            EXPECT_EQ(contents(saved), "body");
        }
    }
}

TEST(FileSave, HeaderReadsAtMost32Bytes)
{
    QTemporaryDir dir;
    const QString small = QDir(dir.path()).filePath(u"small"_s);
    const QString big = QDir(dir.path()).filePath(u"big"_s);
    touch(small, "0123456789");
    touch(big, QByteArray(100, 'z'));
    EXPECT_EQ(FileSave::header(small), "0123456789");
    EXPECT_EQ(FileSave::header(big), QByteArray(32, 'z'));
    EXPECT_TRUE(FileSave::header(QDir(dir.path()).filePath(u"missing"_s)).isEmpty());
}

} // namespace

#include "settings/AppLog.h"
#include "settings/AppPaths.h"

#include "TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &file, qint64 size)
{
    AppPaths::ensureDirectory(AppPaths::support());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
}

} // namespace

using AppLogTest = TempHome;

TEST_F(AppLogTest, OneLinePerCallWithUtcStamp)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    AppLog::write(u"Vandrel started. 飛梭"_s);
    AppLog::write(u"two\nlines"_s);

    const QString text = QString::fromUtf8(readAll(AppPaths::logFile()));
    static const QRegularExpression shape(u"^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ) Vandrel started\\. 飛梭\\n"
                                          u"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ two\\nlines\\n$"_s);
    const auto m = shape.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), Qt::ISODate);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTimeUtc());
}

TEST_F(AppLogTest, RestartsOnlyPastTheLimit)
{
    const QString log = AppPaths::logFile();

    writeBytes(log, 300000);
    AppLog::write(u"kept"_s);
    const QByteArray appended = readAll(log);
    EXPECT_TRUE(appended.startsWith(QByteArray(300000, 'x')));
    EXPECT_TRUE(appended.endsWith(" kept\n"));

    writeBytes(log, 300001);
    AppLog::write(u"fresh"_s);
    const QByteArray restarted = readAll(log);
    EXPECT_EQ(restarted.size(), qsizetype(strlen("2025-03-04T05:06:07Z fresh\n")));
    EXPECT_TRUE(restarted.endsWith(" fresh\n"));
}

TEST_F(AppLogTest, RecreatesADeletedSupportFolder)
{
    AppLog::write(u"first"_s);
    ASSERT_TRUE(QDir(AppPaths::support()).removeRecursively());

    AppLog::write(u"again"_s);
    const QByteArray text = readAll(AppPaths::logFile());
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_TRUE(text.endsWith(" again\n"));
}

TEST_F(AppLogTest, ConcurrentWritersNeverTearALine)
{
    constexpr int writers = 8;
    constexpr int perWriter = 100;
    // Long enough that an unguarded write would be split, short enough to stay under the limit.
    const QString padding(100, u'é');

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w, &padding] {
            for (int i = 0; i < perWriter; ++i)
                AppLog::write(u"w%1 #%2 %3"_s.arg(w).arg(i).arg(padding));
        });
    }
    for (auto &t : threads)
        t.join();

    const QStringList lines = QString::fromUtf8(readAll(AppPaths::logFile())).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), writers * perWriter);
    static const QRegularExpression shape(u"^\\S+Z w(\\d) #(\\d+) é{100}$"_s);
    QList<int> next(writers, 0);
    for (const QString &line : lines) {
        const auto m = shape.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        // Each writer's lines arrive whole and in its own order.
        EXPECT_EQ(m.captured(2).toInt(), next[m.captured(1).toInt()]++);
    }
}

TEST_F(AppLogTest, ConcurrentWritersAtTheLimitLoseNoLine)
{
    // Writers that all find an oversized file must delete it once, not each
    // other's fresh lines.
    constexpr int writers = 8;
    for (int round = 0; round < 50; ++round) {
        writeBytes(AppPaths::logFile(), 300001);
        std::atomic<int> ready = 0;
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([w, &ready] {
                ++ready;
                while (ready < writers) {
                }
                AppLog::write(u"w%1"_s.arg(w));
            });
        }
        for (auto &t : threads)
            t.join();
        const QByteArray text = readAll(AppPaths::logFile());
        ASSERT_EQ(text.count('\n'), writers) << "round " << round;
        ASSERT_FALSE(text.contains('x')) << "round " << round;
    }
}

TEST_F(AppLogTest, AddressesAreLoggedWithoutUserOrPassword)
{
    const std::pair<const char *, const char *> cases[] = {
        {"yt-dlp failed: ERROR: Unable to download https://user:secret@example.com/v?x=1",
         "yt-dlp failed: ERROR: Unable to download https://example.com/v?x=1"},
        {"hover target: video HTTP://a%40b:p@ss@host:8080/a and ftp://u@files.example/f",
         "hover target: video HTTP://host:8080/a and ftp://files.example/f"},
        {"mail someone@example.com about http://example.com/a@b",
         "mail someone@example.com about http://example.com/a@b"},
        {"no address here", "no address here"},
        // Without a scheme, and without slashes too; a mail address stays.
        {"proxy user:secret@proxy.example:3128 failed", "proxy proxy.example:3128 failed"},
        {"src=//u:p@cdn.example/a.mp4 next", "src=//cdn.example/a.mp4 next"},
        {"see (//user:pw@host/x)", "see (//host/x)"},
        // JSON-escaped slashes.
        {"{\"url\":\"https:\\/\\/u:p@cdn.example\\/v.mp4\"}", "{\"url\":\"https:\\/\\/cdn.example\\/v.mp4\"}"},
        {"{\"u\":\"\\/\\/u:p@cdn.example\\/v\"}", "{\"u\":\"\\/\\/cdn.example\\/v\"}"},
        // Percent-encoded inside another address, either case.
        {"GET https://a.example/r?to=https%3A%2F%2Fuser%3Asecret%40b.example%2Fp%40x&y=1",
         "GET https://a.example/r?to=https%3A%2F%2Fb.example%2Fp%40x&y=1"},
        {"r?u=HTTP%3a%2f%2fu%3ap%40host", "r?u=HTTP%3a%2f%2fhost"},
        {"r?u=%2F%2Fu%3Ap%40host%2F", "r?u=%2F%2Fhost%2F"},
        // A tab inside the user part.
        {"https://us\ter:pa\tss@host/a", "https://host/a"},
        {"id\thttps://u:p\t@host/a", "id\thttps://host/a"},
        {"at 10:30 write to me@example.com", "at 10:30 write to me@example.com"},
    };
    for (const auto &[message, logged] : cases)
        AppLog::write(QString::fromUtf8(message));
    // A lone surrogate elsewhere in the text stops no rule.
    AppLog::write(QString(QChar(0xD800)) + u" https://u:p@host/a"_s);
    const QStringList lines = QString::fromUtf8(readAll(AppPaths::logFile())).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 1);
    EXPECT_FALSE(lines.last().contains(u"u:p"_s)) << lines.last().toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i)].section(u' ', 1), QString::fromUtf8(cases[i].second));
}

// The log names the user's files: it is the user's alone, also when an older
// run left it readable by others.
TEST_F(AppLogTest, FileIsTheUsersOwn)
{
    constexpr QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    AppLog::write(u"first"_s);
    EXPECT_EQ(QFile::permissions(AppPaths::logFile()) & QFile::Permissions(0x7077), own);

    ASSERT_TRUE(QFile::setPermissions(AppPaths::logFile(), own | QFile::ReadGroup | QFile::ReadOther));
    AppLog::write(u"second"_s);
    EXPECT_EQ(QFile::permissions(AppPaths::logFile()) & QFile::Permissions(0x7077), own);
}

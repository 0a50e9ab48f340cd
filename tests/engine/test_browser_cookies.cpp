#include "engine/BrowserCookies.h"
#include "engine/ExternalTools.h"
#include "support/PrintValues.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A stand-in for yt-dlp: it records its arguments and the modes of the file it
// writes and of that file's folder, writes one cookie of the asked browser for
// example.com, and fails the way the dummy fetch makes the real one fail.
const char *const standIn = R"sh(#!/bin/sh
log="$(dirname "$0")/runs.log"
printf '%s\n' "$*" >> "$log"
while [ $# -gt 0 ]; do
  case "$1" in
    --cookies) shift; out="$1" ;;
    --cookies-from-browser) shift; browser="$1" ;;
  esac
  shift
done
printf '# Netscape HTTP Cookie File\n.example.com\tTRUE\t/\tTRUE\t0\tsid\t%s-secret\n' "$browser" > "$out"
stat -c '%a' "$out" "$(dirname "$out")" >> "$(dirname "$0")/modes.log"
exit 1
)sh";

class BrowserCookiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid() && temp.isValid() && home.isValid());
        savedTemp = qgetenv("TMPDIR");
        savedHome = qgetenv("HOME");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("HOME", QFile::encodeName(home.path()));
        QFile script(ytDlp());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(standIn);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        qputenv("TMPDIR", savedTemp);
        qputenv("HOME", savedHome);
    }

    QString ytDlp() const { return tools.filePath(u"yt-dlp"_qs); }
    QStringList logLines(const QString &name) const
    {
        QFile file(tools.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList runs() const { return logLines(u"runs.log"_qs); }

    QTemporaryDir tools;
    QTemporaryDir temp;
    QTemporaryDir home;
    QByteArray savedTemp;
    QByteArray savedHome;
};

} // namespace

TEST_F(BrowserCookiesTest, NoBrowserStartsNothing)
{
    EXPECT_EQ(BrowserCookies::header(u"example.com"_qs, CookieBrowser::none, ytDlp()), std::nullopt);
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(BrowserCookiesTest, ExportsThroughAPrivateFileThatIsRemoved)
{
    // The cookies written although yt-dlp exits with an error are used.
    EXPECT_EQ(BrowserCookies::header(u"example.com"_qs, CookieBrowser::chrome, ytDlp()), u"sid=chrome-secret"_qs);

    const QStringList lines = runs();
    ASSERT_EQ(lines.size(), 1);
    const QRegularExpression expected(
        u"^--cookies-from-browser chrome --cookies (.+)/vr-ck-[^/]+/vr-ck-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.txt "
        "--simulate --no-warnings -q --socket-timeout 3 http://127\\.0\\.0\\.1:9/$"_qs);
    const auto match = expected.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(QDir(match.captured(1)).canonicalPath(), QDir(temp.path()).canonicalPath());
    EXPECT_EQ(logLines(u"modes.log"_qs), (QStringList{u"600"_qs, u"700"_qs}));
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(BrowserCookiesTest, CachesEachBrowserAndDomainFor300Seconds)
{
    auto now = std::chrono::steady_clock::now();
    const auto clock = [&now] { return now; };
    const QString domain = u"sub.example.com"_qs;

    EXPECT_EQ(BrowserCookies::header(domain, CookieBrowser::chrome, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 1);
    now += 299s;
    // A missing header is remembered too.
    EXPECT_EQ(BrowserCookies::header(domain, CookieBrowser::chrome, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 1);
    now += 1s;
    EXPECT_EQ(BrowserCookies::header(domain, CookieBrowser::chrome, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 2);

    EXPECT_EQ(BrowserCookies::header(u"example.com"_qs, CookieBrowser::firefox, ytDlp(), clock),
              u"sid=firefox-secret"_qs);
    EXPECT_EQ(BrowserCookies::header(u"example.com"_qs, CookieBrowser::edge, ytDlp(), clock), u"sid=edge-secret"_qs);
    EXPECT_EQ(BrowserCookies::header(u"example.com"_qs, CookieBrowser::firefox, ytDlp(), clock),
              u"sid=firefox-secret"_qs);
    EXPECT_EQ(runs().size(), 4);
}

TEST_F(BrowserCookiesTest, MissingProgramGivesNoCookie)
{
    EXPECT_EQ(BrowserCookies::header(u"example.com"_qs, CookieBrowser::brave, tools.filePath(u"absent"_qs)),
              std::nullopt);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(BrowserCookiesTest, RealYtDlpReadsAFirefoxProfile)
{
    // A Firefox profile in the test's home folder whose cookie store holds two
    // cookies of the domain and one of another site.
    const QString profile = home.filePath(u".mozilla/firefox/test.default-release"_qs);
    ASSERT_TRUE(QDir().mkpath(profile));
    const char *const makeStore = R"py(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '',"
           " name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER,"
           " creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER)")
rows = [("sid", "abc", ".example.net"), ("theme", "dark", "www.example.net"), ("other", "x", ".example.org")]
for name, value, host in rows:
    db.execute("INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime, isSecure,"
               " isHttpOnly) VALUES (?, ?, ?, '/', 4102444800, 0, 0, 1, 0)", (name, value, host))
db.commit()
)py";
    const auto made = ExternalTools::run(
        {u"/usr/bin/python3"_qs, {u"-c"_qs, QString::fromUtf8(makeStore), profile + u"/cookies.sqlite"_qs}});
    ASSERT_TRUE(made && made->exitStatus == 0);

    EXPECT_EQ(BrowserCookies::header(u"example.net"_qs, CookieBrowser::firefox, u"/usr/bin/yt-dlp"_qs),
              u"sid=abc; theme=dark"_qs);
    EXPECT_TRUE(QDir(temp.path()).entryList({u"vr-ck-*"_qs}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

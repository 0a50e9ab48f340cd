#include "engine/BrowserCookies.h"
#include "engine/ExternalTools.h"
#include "engine/YtDlpProxy.h"
#include "settings/AppPaths.h"
#include "support/PrintValues.h"
#include "support/ProcessStat.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;

namespace {

// A stand-in for yt-dlp: it records its arguments and the modes of the file it
// writes and of that file's folder, writes one cookie of the asked browser for
// example.com, and fails the way the dummy fetch makes the real one fail.
const char *const standIn = R"sh(#!/bin/sh
log="$(dirname "$0")/runs.log"
printf '%s\n' "$*" >> "$log"
env | grep -i '_proxy=' | sort > "$(dirname "$0")/proxies.log"
while [ $# -gt 0 ]; do
  case "$1" in
    --cookies) shift; out="$1" ;;
    --cookies-from-browser) shift; browser="$1" ;;
  esac
  shift
done
if [ -e "$(dirname "$0")/hang" ]; then
  echo $$ > "$(dirname "$0")/hung.pid"
  exec sleep 300
fi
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
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("HOME", QFile::encodeName(home.path()));
        // The exports' folder is the application's own, inside its data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/data"_s));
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
        if (savedData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    }

    QString ytDlp() const { return tools.filePath(u"yt-dlp"_s); }
    QStringList logLines(const QString &name) const
    {
        QFile file(tools.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList runs() const { return logLines(u"runs.log"_s); }

    QTemporaryDir tools;
    QTemporaryDir temp;
    QTemporaryDir home;
    QByteArray savedTemp;
    QByteArray savedHome;
    QByteArray savedData;
};

} // namespace

TEST_F(BrowserCookiesTest, NoBrowserStartsNothing)
{
    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::none, ytDlp()), std::nullopt);
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(BrowserCookiesTest, ExportsThroughAPrivateFileThatIsRemoved)
{
    // The cookies written although yt-dlp exits with an error are used.
    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::chrome, ytDlp()), u"sid=chrome-secret"_s);

    const QStringList lines = runs();
    ASSERT_EQ(lines.size(), 1);
    const QRegularExpression expected(
        u"^--cookies-from-browser chrome --cookies (.+)/vr-ck-[^/]+/vr-ck-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.txt "
        "--simulate --no-warnings -q --socket-timeout 3 http://127\\.0\\.0\\.1:9/$"_s);
    const auto match = expected.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    // In the application's own temporary folder, never the shared one.
    EXPECT_EQ(QDir(match.captured(1)).canonicalPath(), QDir(AppPaths::temporaries()).canonicalPath());
    EXPECT_EQ(logLines(u"modes.log"_s), (QStringList{u"600"_s, u"700"_s}));
    EXPECT_TRUE(
        QDir(AppPaths::temporaries()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The export goes only through the proxy: its address, with the secret, in the
// environment (never on the command line), and none of the desktop's own
// proxy settings, which would send yt-dlp around it.
TEST_F(BrowserCookiesTest, ExportReachesOnlyTheProxy)
{
    const QList<QByteArray> desktop = {"no_proxy", "NO_PROXY", "http_proxy", "HTTPS_PROXY", "all_proxy", "Ftp_Proxy"};
    for (const QByteArray &name : desktop)
        qputenv(name.constData(), name == "no_proxy" || name == "NO_PROXY" ? "*" : "http://127.0.0.1:3128");
    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::firefox, ytDlp()), u"sid=firefox-secret"_s);
    for (const QByteArray &name : desktop)
        qunsetenv(name.constData());

    const QString proxy = YtDlpProxy::url();
    ASSERT_FALSE(proxy.isEmpty());
    EXPECT_EQ(logLines(u"proxies.log"_s),
              (QStringList{u"ftp_proxy="_s + proxy, u"http_proxy="_s + proxy, u"https_proxy="_s + proxy}));
    ASSERT_EQ(runs().size(), 1);
    EXPECT_FALSE(runs()[0].contains(QUrl(proxy).password()));
}

TEST_F(BrowserCookiesTest, CachesEachBrowserAndDomainFor300Seconds)
{
    auto now = std::chrono::steady_clock::now();
    const auto clock = [&now] { return now; };
    const QString domain = u"sub.example.com"_s;

    EXPECT_EQ(BrowserCookies::header(domain, CookieBrowser::chrome, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 1);
    now += 299s;
    // A missing header is remembered too.
    EXPECT_EQ(BrowserCookies::header(domain, CookieBrowser::chrome, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 1);
    now += 1s;
    EXPECT_EQ(BrowserCookies::header(domain, CookieBrowser::chrome, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 2);

    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::firefox, ytDlp(), clock),
              u"sid=firefox-secret"_s);
    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::edge, ytDlp(), clock), u"sid=edge-secret"_s);
    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::firefox, ytDlp(), clock),
              u"sid=firefox-secret"_s);
    EXPECT_EQ(runs().size(), 4);
}

TEST_F(BrowserCookiesTest, MissingProgramGivesNoCookie)
{
    EXPECT_EQ(BrowserCookies::header(u"example.com"_s, CookieBrowser::brave, tools.filePath(u"absent"_s)),
              std::nullopt);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(BrowserCookiesTest, RealYtDlpReadsAFirefoxProfile)
{
    // A Firefox profile in the test's home folder whose cookie store holds two
    // cookies of the domain and one of another site.
    const QString profile = home.filePath(u".mozilla/firefox/test.default-release"_s);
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
        {u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(makeStore), profile + u"/cookies.sqlite"_s}});
    ASSERT_TRUE(made && made->exitStatus == 0);

    EXPECT_EQ(BrowserCookies::header(u"example.net"_s, CookieBrowser::firefox, u"/usr/bin/yt-dlp"_s),
              u"sid=abc; theme=dark"_s);
    EXPECT_TRUE(QDir(AppPaths::temporaries()).entryList({u"vr-ck-*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

namespace {

template <typename Condition>
bool waitUntil(Condition condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        std::this_thread::sleep_for(10ms);
    return condition();
}

pid_t hungPid(const QString &folder)
{
    QFile file(folder + u"/hung.pid"_s);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

void hang(const QString &folder) { QFile(folder + u"/hang"_s).open(QIODevice::WriteOnly); }

const char *const quitVariable = "VANDREL_COOKIE_QUIT_TOOLS";

} // namespace

// A cancelled download ends its cookie export at once: yt-dlp stops, the file
// goes, and the missing answer is not remembered.
TEST_F(BrowserCookiesTest, CancelEndsARunningExport)
{
    hang(tools.path());
    CancelFlag cancel;
    auto answer = std::async(std::launch::async, [&] {
        return BrowserCookies::header(u"cancel.example.com"_s, CookieBrowser::chrome, ytDlp(), &cancel);
    });
    ASSERT_TRUE(waitUntil([&] { return running(hungPid(tools.path())); }));
    const pid_t pid = hungPid(tools.path());
    cancel.cancel();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), std::nullopt);
    EXPECT_FALSE(running(pid));
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    QFile::remove(tools.filePath(u"hang"_s));
    EXPECT_EQ(BrowserCookies::header(u"cancel.example.com"_s, CookieBrowser::chrome, ytDlp()), std::nullopt);
    EXPECT_EQ(runs().size(), 2) << "a cancelled export is asked again";
}

// An export is given 60 seconds (read here from a clock that races ahead).
TEST_F(BrowserCookiesTest, ExportEndsAfterSixtySeconds)
{
    hang(tools.path());
    std::atomic<int> calls = 0;
    const auto start = std::chrono::steady_clock::now();
    // Ten seconds further at each look, once yt-dlp is running.
    const auto clock = [&] { return start + (running(hungPid(tools.path())) ? 10s * ++calls : 0s); };
    EXPECT_EQ(BrowserCookies::header(u"slow.example.com"_s, CookieBrowser::edge, ytDlp(), clock), std::nullopt);
    EXPECT_GE(calls.load(), 6);
    EXPECT_FALSE(running(hungPid(tools.path())));
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // A browser that hangs is not asked again at once.
    QFile::remove(tools.filePath(u"hang"_s));
    EXPECT_EQ(BrowserCookies::header(u"slow.example.com"_s, CookieBrowser::edge, ytDlp(), clock), std::nullopt);
    EXPECT_EQ(runs().size(), 1);
}

// The quitting side of the test below, in a process of its own (quitting is for good).
TEST_F(BrowserCookiesTest, QuitSide)
{
    const QString folder = qEnvironmentVariable(quitVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of BrowserCookiesTest.QuitStopsExportsAndRemovesTheirFiles";
    hang(folder);
    auto answer = std::async(std::launch::async, [&] {
        return BrowserCookies::header(u"quit.example.com"_s, CookieBrowser::chrome, folder + u"/yt-dlp"_s);
    });
    ASSERT_TRUE(waitUntil([&] { return running(hungPid(folder)); }));
    ASSERT_FALSE(QDir(AppPaths::temporaries()).entryList({u"vr-ck-*"_s}, QDir::Dirs).isEmpty());
    BrowserCookies::stopAll();
    // When it returns, nothing is left: the application may leave now.
    EXPECT_TRUE(QDir(AppPaths::temporaries()).entryList({u"vr-ck-*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_FALSE(running(hungPid(folder)));
    EXPECT_EQ(answer.get(), std::nullopt);
    EXPECT_EQ(BrowserCookies::header(u"quit.example.com"_s, CookieBrowser::chrome, folder + u"/yt-dlp"_s),
              std::nullopt);
}

TEST_F(BrowserCookiesTest, QuitStopsExportsAndRemovesTheirFiles)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(quitVariable, QFile::encodeName(tools.path()).constData(), 1);
        ::execl("/proc/self/exe", "test", "--gtest_filter=BrowserCookiesTest.QuitSide", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(runs().size(), 1) << "nothing is exported after the quit";
}

/*
 * Checks the autostart entry and the single-instance lock through real files, and the menu glyph
 * by reading its pixels. The file tests share a fixture that redirects HOME and the XDG folders
 * before a path is asked for, so entry and lock land in a temporary home. The lock test forks to
 * get a second process.
 */
#include "app/MenuGlyph.h"
#include "app/SingleInstance.h"
#include "app/XdgAutostart.h"
#include "settings/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Points the XDG folders at a temporary home for the whole test.
class ShellPlatform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    }
    // Google Test makes a new fixture object for each test, so every test starts with an empty
    // home, which is deleted with the object.
    QTemporaryDir home;
};

} // namespace

TEST_F(ShellPlatform, AutostartEntryIsWrittenValidAndRemoved)
{
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::notRegistered);
    // The space and the dollar sign are there for the Exec check below: the path must come out in
    // double quotes, with a backslash before the dollar sign.
    const QString exe = home.path() + u"/My Apps/vandrel$1"_s;
    XdgAutostart::registerApp(exe);
    EXPECT_EQ(XdgAutostart::entryPath(), home.path() + u"/config/autostart/vandrel.desktop"_s);
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::enabled);

    QFile entry(XdgAutostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(u"Exec=\""_s + home.path() + u"/My Apps/vandrel\\$1\"\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nIcon=vandrel\n"_s)) << "the application's own icon";
    EXPECT_TRUE(text.contains(u"\nName=飛梭\nComment=把網頁上的影片和圖片存到你的電腦\n"_s)) << text.toStdString();
    entry.close();
    EXPECT_TRUE(XdgAutostart::isCurrent(exe));
    EXPECT_FALSE(XdgAutostart::isCurrent(u"/usr/bin/vandrel"_s)) << "another binary";

    // The validator is optional: where it is not installed, this step is left out and the rest of
    // the test still counts.
    if (QFile::exists(u"/usr/bin/desktop-file-validate"_s)) {
        QProcess validate;
        validate.start(u"/usr/bin/desktop-file-validate"_s, {XdgAutostart::entryPath()});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }

    XdgAutostart::unregisterApp();
    EXPECT_FALSE(QFile::exists(XdgAutostart::entryPath()));
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::notRegistered);
}

TEST(XdgAutostartPaths, BuildFolderBinariesAreRecognised)
{
    const QString tree = QStringLiteral(VANDREL_TEST_BUILD_TREE);
    // The second path cleans up to the first, so dot segments must be resolved before comparing.
    // The -other folder begins with the same text as the tree but lies beside it, so a bare prefix
    // match would wrongly accept it. The tree folder itself is not inside the tree.
    const struct
    {
        QString path;
        bool inTree;
    } cases[] = {
        {tree + u"/src/app/vandrel"_s, true}, {tree + u"/./src/../src/app/vandrel"_s, true},
        {u"/usr/bin/vandrel"_s, false},       {QDir::homePath() + u"/.local/bin/vandrel"_s, false},
        {tree + u"-other/vandrel"_s, false},  {tree, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XdgAutostart::inBuildTree(c.path), c.inTree) << c.path.toStdString();
}

TEST_F(ShellPlatform, HiddenEntryCountsAsNotRegistered)
{
    XdgAutostart::registerApp(u"/usr/bin/vandrel"_s);
    QFile entry(XdgAutostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::Append));
    // The entry file still exists after this, so status has to read its content; finding the file
    // is not enough.
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::notRegistered);
}

TEST_F(ShellPlatform, AutostartWriteFailureThrowsWithText)
{
    // A plain file where the autostart folder should be makes every write fail,
    // whoever runs the test (root ignores permission bits).
    QDir().mkpath(home.path() + u"/config"_s);
    QFile blocker(home.path() + u"/config/autostart"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        XdgAutostart::registerApp(u"/usr/bin/vandrel"_s);
        FAIL() << "expected a failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STRNE(e.what(), "");
    }
}

TEST_F(ShellPlatform, SecondProcessDoesNotGetTheLock)
{
    ASSERT_TRUE(SingleInstance::acquire());
    EXPECT_TRUE(QFile::exists(AppPaths::support() + u"/instance.lock"_s));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The exit code carries the answer: 0 when the lock was refused, 1 when it was obtained. _exit
    // ends the child here, so it neither runs the remaining tests nor destroys the fixture, which
    // would delete the home the parent still uses.
    if (child == 0)
        _exit(SingleInstance::acquire() ? 1 : 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process must not get the lock";
}

// Another user who could open the lock file could hold a lock on it and keep
// the application from starting: file and folder are the user's alone, also
// when an older run left them open to others.
TEST_F(ShellPlatform, LockFileAndFolderAreTheUsersOwn)
{
    const QString lock = AppPaths::support() + u"/instance.lock"_s;
    QDir().mkpath(AppPaths::support());
    // Qt's permission flags use one hex digit each for owner, user, group and others, so 0x7755 is
    // mode 0755 and 0x6644 below is 0644.
    ASSERT_TRUE(QFile::setPermissions(AppPaths::support(), QFileDevice::Permissions(0x7755)));
    QFile old(lock);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(QFile::setPermissions(lock, QFileDevice::Permissions(0x6644)));

    ASSERT_TRUE(SingleInstance::acquire());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(AppPaths::support()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(MenuGlyphDrawing, DiscWithTheArrowCutOut)
{
    for (int scale : {1, 2}) {
        const QImage image = MenuGlyph::bitmap(scale, Qt::black);
        ASSERT_EQ(image.width(), 18 * scale);
        // At scale 2 the point (9, 6.5) reads pixel (18, 23), as (18 - 6.5) * 2 is 23. yUp must be
        // above 0, since 0 would give the row just below the image.
        const auto alphaAt = [&](double x, double yUp) {
            // Points are given y-up; the image is y-down.
            return qAlpha(image.pixel(int(x * scale), int((18 - yUp) * scale)));
        };
        EXPECT_EQ(alphaAt(0.5, 0.5), 0) << "corner outside the disc";
        EXPECT_GT(alphaAt(4, 9), 200) << "left side of the disc is solid";
        EXPECT_LT(alphaAt(9, 12), 60) << "the shaft is cut out";
        EXPECT_LT(alphaAt(9, 6.5), 60) << "the head is cut out";
        EXPECT_GT(alphaAt(9, 16), 200) << "above the shaft the disc is solid";
    }
    EXPECT_EQ(MenuGlyph::statusImage().availableSizes().size(), 2);
}

int main(int argc, char **argv)
{
    // Icons and pixmaps need a QGuiApplication, so it exists before the tests run. Made first, it
    // also takes Qt's own options out of argv before Google Test reads it.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

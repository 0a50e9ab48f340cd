// The shell against a real session: its own X server and session bus (see
// CMakeLists.txt), a real tray host, the real accessibility switch and the
// real application binary.
#include "app/AppDelegate.h"
#include "app/DropdownActions.h"
#include "app/DropdownPanel.h"
#include "app/PermissionWindow.h"
#include "app/StatusItem.h"
#include "app/XdgAutostart.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "hover/AXTrust.h"
#include "hover/HoverMonitor.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"

#include "app/test_tray_host.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickView>
#include <QSignalSpy>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir *home = nullptr;

void setAccessibility(bool on)
{
    QDBusInterface bus(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties"_s,
                       QDBusConnection::sessionBus());
    bus.call(u"Set"_s, u"org.a11y.Status"_s, u"IsEnabled"_s, QVariant::fromValue(QDBusVariant(on)));
}

QString logText()
{
    QFile file(AppPaths::logFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Visible top-level windows whose title is exactly `title`, as the X server sees them.
int visibleWindowsNamed(const QString &title)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + title + u"$"_s});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
}

QString entryText()
{
    QFile file(XdgAutostart::entryPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

HoverTarget imageTarget()
{
    HoverTarget t;
    t.intent = DownloadIntent::image;
    t.sourceURL = u"https://images.example.org/photo.jpg"_s;
    t.frameAX = QRectF(10, 10, 300, 200);
    return t;
}

} // namespace

TEST(ShellSession, TrustedStartWiresTheServices)
{
    setAccessibility(true);
    AppDelegate delegate;
    delegate.askQuitAnyway = [] { return false; };
    const QString installed = home->path() + u"/prefix/bin/vandrel"_s;
    delegate.executable = installed;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());

    EXPECT_TRUE(logText().contains(u"Vandrel started. AX trusted: true; hover enabled: true; build "_s));
    EXPECT_TRUE(delegate.hover()->enabled());
    EXPECT_EQ(delegate.permissionWindow(), nullptr);
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::enabled);
    EXPECT_TRUE(entryText().contains(u"\nExec="_s + installed + u"\n"_s)) << entryText().toStdString();
    EXPECT_TRUE(entryText().contains(u"\nIcon=vandrel\n"_s));

    // Soon after start the dropdown's view is built for the first click,
    // hidden unless the queue had to show itself for want of a tray.
    ASSERT_NE(delegate.dropdown(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.dropdown()->window() != nullptr; }, 30000));
    EXPECT_EQ(delegate.dropdown()->isVisible(), delegate.trayMissing());

    // The hover setting switches the monitor and dims the icon.
    delegate.settings()->setHoverEnabled(false);
    EXPECT_FALSE(delegate.hover()->enabled());
    EXPECT_DOUBLE_EQ(delegate.statusItem()->alpha(), 0.4);
    EXPECT_EQ(delegate.statusItem()->toolTip(), u"飛梭：懸停下載按鈕已關閉"_s);
    delegate.settings()->setHoverEnabled(true);
    EXPECT_TRUE(delegate.hover()->enabled());
    EXPECT_DOUBLE_EQ(delegate.statusItem()->alpha(), 1.0);
    EXPECT_EQ(delegate.statusItem()->toolTip(), u"飛梭"_s);

    // A click on the floating button reaches the queue, which opens the dropdown.
    emit delegate.hover()->targetClicked(imageTarget());
    ASSERT_EQ(delegate.manager()->items().size(), 1);
    EXPECT_EQ(delegate.manager()->items().first()->sourceURL(), imageTarget().sourceURL);
    ASSERT_NE(delegate.dropdown(), nullptr);
    EXPECT_TRUE(delegate.dropdown()->isVisible());
    EXPECT_TRUE(delegate.hover()->lookup(imageTarget().sourceURL).has_value());

    // With a download queued or running, the quit command asks first.
    bool asked = false;
    delegate.askQuitAnyway = [&] {
        asked = true;
        return false;
    };
    if (delegate.manager()->hasActive()) {
        delegate.quitFromMenu();
        EXPECT_TRUE(asked);
        // The view's quit command reaches the same question.
        asked = false;
        delegate.dropdown()->actions()->quit();
        EXPECT_TRUE(asked);
    }

    // The launch setting follows through to the autostart entry.
    delegate.settings()->setLaunchAtLogin(false);
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::notRegistered);
    delegate.settings()->setLaunchAtLogin(true);
}

TEST(ShellSession, UntrustedStartOpensThePermissionWindow)
{
    setAccessibility(false);
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_TRUE(logText().contains(u"Vandrel started. AX trusted: false; hover enabled: true; build "_s));
    ASSERT_NE(delegate.permissionWindow(), nullptr);
    EXPECT_TRUE(delegate.permissionWindow()->isVisible());
    EXPECT_FALSE(delegate.hover()->enabled());

    // The dropdown's recheck asks again: still off, the window stays; on, the
    // hover button starts and the window goes.
    delegate.showDropdown();
    DropdownActions *actions = delegate.dropdown()->actions();
    actions->recheckAccess();
    EXPECT_FALSE(actions->accessTrusted());
    EXPECT_TRUE(delegate.permissionWindow()->isVisible());
    setAccessibility(true);
    actions->recheckAccess();
    EXPECT_TRUE(actions->accessTrusted());
    EXPECT_TRUE(delegate.hover()->enabled());
    EXPECT_FALSE(delegate.permissionWindow()->isVisible());
}

TEST(ShellSession, TrayIconTogglesTheDropdown)
{
    QProcess tray;
    ASSERT_TRUE(startTrayHost(tray));

    setAccessibility(true);
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_TRUE(clickTrayIcon(*delegate.statusItem())) << "the tray host never showed the icon";
    EXPECT_TRUE(delegate.statusItem()->tray()->isVisible());
    // Docked in trayer's panel at the top right.
    EXPECT_GT(delegate.statusItem()->geometry().left(), 640);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.dropdown() && delegate.dropdown()->isVisible(); }, 10000));
    // Pacing: a second click within the double-click time would also be the
    // icon's double click, a second toggle.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    ASSERT_TRUE(clickTrayIcon(*delegate.statusItem()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.dropdown()->isVisible(); }, 10000));
    EXPECT_FALSE(delegate.trayMissing());
    EXPECT_FALSE(delegate.dropdown()->isWindowed());

    // The icon as the tray drew it: the accent disc and its white arrow, on any panel colour.
    const QImage drawn = delegate.statusItem()->tray()->icon().pixmap(22, 22).toImage();
    const QColor disc = drawn.pixelColor(5, 11);
    const QColor arrow = drawn.pixelColor(11, 9);
    EXPECT_GT(disc.alpha(), 200);
    EXPECT_GT(disc.green(), disc.red() + 60) << "the accent green";
    EXPECT_GT(arrow.lightness(), 230) << "a white arrow";
    EXPECT_FALSE(delegate.statusItem()->usesFallbackGlyph());
    EXPECT_TRUE(stopTrayHost(tray));
}

TEST(ShellSession, WithoutATrayTheQueueIsAWindowUntilATrayAppears)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 30000))
        << "a tray host still runs";
    setAccessibility(true);
    AppDelegate delegate;
    delegate.executable = home->path() + u"/prefix/bin/vandrel"_s;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_TRUE(delegate.trayMissing());
    EXPECT_TRUE(logText().contains(u"no system tray: the queue opens as an ordinary window"_s));
    ASSERT_NE(delegate.dropdown(), nullptr);
    EXPECT_TRUE(delegate.dropdown()->isVisible());
    EXPECT_TRUE(delegate.dropdown()->isWindowed());
    EXPECT_TRUE(delegate.dropdown()->isOpaque());
    const Qt::WindowFlags flags = delegate.dropdown()->window()->flags();
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint)) << "an ordinary window, with its frame";
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowsNamed(u"飛梭"_s) == 1; }, 30000));
    // An ordinary window stays open when the focus goes elsewhere.
    QTest::keyClick(delegate.dropdown()->window(), Qt::Key_Escape);
    EXPECT_TRUE(delegate.dropdown()->isVisible());

    QProcess tray;
    ASSERT_TRUE(startTrayHost(tray));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.trayMissing(); }, 30000));
    EXPECT_TRUE(logText().contains(u"system tray appeared"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.statusItem()->geometry().isEmpty(); }, 30000));
    // The open window gives way to the tray; from then on the tray icon opens the dropdown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate.dropdown()->isVisible(); }, 10000));
    delegate.dropdown()->hide();
    delegate.toggleDropdown();
    EXPECT_TRUE(delegate.dropdown()->isVisible());
    EXPECT_FALSE(delegate.dropdown()->isWindowed());
    EXPECT_TRUE(delegate.dropdown()->window()->flags().testFlag(Qt::FramelessWindowHint));
    delegate.dropdown()->hide();
    EXPECT_TRUE(stopTrayHost(tray));
}

TEST(ShellSession, LoginItemNeverStartsABuildFolderBinary)
{
    setAccessibility(true);
    QProcess tray;
    ASSERT_TRUE(startTrayHost(tray));
    {
        // An entry left by an earlier run from the build folder.
        XdgAutostart::registerApp(QStringLiteral(VANDREL_APP_BINARY));
        AppDelegate delegate;
        delegate.executable = QStringLiteral(VANDREL_APP_BINARY);
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        EXPECT_TRUE(logText().contains(u"login item: not registered, "_s + QStringLiteral(VANDREL_APP_BINARY)
                                       + u" is a build-folder binary"_s));
    }
    {
        // The installed program rewrites it to start itself.
        AppDelegate delegate;
        delegate.executable = home->path() + u"/prefix/bin/vandrel"_s;
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        EXPECT_TRUE(XdgAutostart::isCurrent(delegate.executable)) << entryText().toStdString();
        EXPECT_FALSE(entryText().contains(QStringLiteral(VANDREL_APP_BINARY)));
    }
    EXPECT_TRUE(stopTrayHost(tray));
}

TEST(ShellSession, SecondLaunchShowsTheFirstInstancesQueue)
{
    setAccessibility(false);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir other;
    // In the tray, the first instance shows no window of its own.
    QProcess tray;
    ASSERT_TRUE(startTrayHost(tray));
    env.insert(u"HOME"_s, other.path());
    env.insert(u"XDG_CONFIG_HOME"_s, other.path() + u"/config"_s);
    env.insert(u"XDG_DATA_HOME"_s, other.path() + u"/data"_s);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString lockFile = other.path() + u"/data/Vandrel/instance.lock"_s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(other.path() + u"/data/Vandrel/log.txt"_s); }, 30000));
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_EQ(visibleWindowsNamed(u"Vandrel"_s), 0);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowsNamed(u"Vandrel"_s) == 1; }, 30000));

    // The session's end: the first instance quits cleanly.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(stopTrayHost(tray));
}

// A run killed outright leaves yt-dlp's staging folders and its temporaries;
// the next start removes them, and only them.
TEST(ShellSession, StartRemovesWhatAKilledRunLeftBehind)
{
    setAccessibility(false);
    QTemporaryDir other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, other.path());
    env.insert(u"XDG_CONFIG_HOME"_s, other.path() + u"/config"_s);
    env.insert(u"XDG_DATA_HOME"_s, other.path() + u"/data"_s);
    env.insert(u"TMPDIR"_s, other.path() + u"/tmp"_s);
    const QDir root(other.path());
    const auto touch = [&](const QString &relative) {
        QDir().mkpath(QFileInfo(root.filePath(relative)).path());
        QFile file(root.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    };
    const QString downloads = u"Downloads/飛梭/"_s;
    touch(downloads + u".vrl-0D6A7C2E-1B5F-4C7A-9E3D-2A8B6C4D1E0F/Clip [abc].mp4.part"_s);
    touch(downloads + u"Kept.mp4"_s);
    touch(downloads + u".hidden-of-the-user"_s);
    touch(u"tmp/vr-4F0C2B1A-7D3E-4A5B-8C9D-0E1F2A3B4C5D"_s);
    touch(u"tmp/vr-ck-a1B2c3/vr-ck-0000.txt"_s);
    touch(u"tmp/vr-ytdlp-5A6B/yt-dlp_linux"_s);
    touch(u"tmp/someone-elses"_s);
    touch(u"outside/keep"_s);
    ASSERT_TRUE(QFile::link(root.filePath(u"outside"_s), root.filePath(u"tmp/vr-link"_s)));

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(other.path() + u"/data/Vandrel/log.txt"_s), 10000);
    const auto names = [&](const QString &folder) {
        return QDir(root.filePath(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    EXPECT_EQ(names(downloads), (QStringList{u".hidden-of-the-user"_s, u"Kept.mp4"_s}));
    // Qt may add a runtime folder of its own there.
    QStringList left = names(u"tmp"_s);
    left.removeIf([](const QString &name) { return name.startsWith(u"runtime-"_s); });
    EXPECT_EQ(left, QStringList{u"someone-elses"_s});
    EXPECT_TRUE(QFile::exists(root.filePath(u"outside/keep"_s))) << "a link is removed, never followed";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    home = &dir;
    // Nothing the application removes at start may belong to another test.
    QDir(dir.path()).mkpath(u"tmp"_s);
    qputenv("TMPDIR", (dir.path() + u"/tmp"_s).toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + u"/data"_s).toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Vandrel"_s);
    QApplication::setApplicationName(u"Vandrel"_s);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

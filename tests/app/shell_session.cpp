// The shell against a real session: its own X server and session bus (see
// CMakeLists.txt), a real tray host, the real accessibility switch and the
// real application binary.
#include "app/AppDelegate.h"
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

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QTemporaryDir *home = nullptr;

void setAccessibility(bool on)
{
    QDBusInterface bus(u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs, u"org.freedesktop.DBus.Properties"_qs,
                       QDBusConnection::sessionBus());
    bus.call(u"Set"_qs, u"org.a11y.Status"_qs, u"IsEnabled"_qs, QVariant::fromValue(QDBusVariant(on)));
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
    search.start(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^"_qs + title + u"$"_qs});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
}

HoverTarget imageTarget()
{
    HoverTarget t;
    t.intent = DownloadIntent::image;
    t.sourceURL = u"https://images.example.org/photo.jpg"_qs;
    t.frameAX = QRectF(10, 10, 300, 200);
    return t;
}

} // namespace

TEST(ShellSession, TrustedStartWiresTheServices)
{
    setAccessibility(true);
    AppDelegate delegate;
    delegate.askQuitAnyway = [] { return false; };
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());

    EXPECT_TRUE(logText().contains(u"Vandrel started. AX trusted: true; hover enabled: true; build "_qs));
    EXPECT_TRUE(delegate.hover()->enabled());
    EXPECT_EQ(delegate.permissionWindow(), nullptr);
    EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::enabled);

    // The hover setting switches the monitor and dims the icon.
    delegate.settings()->setHoverEnabled(false);
    EXPECT_FALSE(delegate.hover()->enabled());
    EXPECT_DOUBLE_EQ(delegate.statusItem()->alpha(), 0.4);
    EXPECT_EQ(delegate.statusItem()->toolTip(), u"飛梭：懸停下載按鈕已關閉"_qs);
    delegate.settings()->setHoverEnabled(true);
    EXPECT_TRUE(delegate.hover()->enabled());
    EXPECT_DOUBLE_EQ(delegate.statusItem()->alpha(), 1.0);
    EXPECT_EQ(delegate.statusItem()->toolTip(), u"飛梭"_qs);

    // A click on the floating button reaches the queue, which opens the dropdown.
    delegate.hover()->onTargetClick(imageTarget());
    ASSERT_EQ(delegate.manager()->items().size(), 1);
    EXPECT_EQ(delegate.manager()->items().first()->sourceURL(), imageTarget().sourceURL);
    ASSERT_NE(delegate.dropdown(), nullptr);
    EXPECT_TRUE(delegate.dropdown()->isVisible());
    EXPECT_TRUE(delegate.hover()->lookup(imageTarget().sourceURL).has_value());

    // With a download queued or running, the quit command asks first.
    bool asked = false;
    delegate.askQuitAnyway = [&] { asked = true; return false; };
    if (delegate.manager()->hasActive()) {
        delegate.quitFromMenu();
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
    EXPECT_TRUE(logText().contains(u"Vandrel started. AX trusted: false; hover enabled: true; build "_qs));
    ASSERT_NE(delegate.permissionWindow(), nullptr);
    EXPECT_TRUE(delegate.permissionWindow()->isVisible());
    EXPECT_FALSE(delegate.hover()->enabled());
}

TEST(ShellSession, TrayIconTogglesTheDropdown)
{
    QProcess tray;
    tray.start(u"trayer"_qs, {u"--edge"_qs, u"top"_qs, u"--align"_qs, u"right"_qs, u"--widthtype"_qs,
                              u"request"_qs, u"--height"_qs, u"24"_qs});
    ASSERT_TRUE(tray.waitForStarted());
    for (int i = 0; i < 50 && !QSystemTrayIcon::isSystemTrayAvailable(); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

    setAccessibility(true);
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    QRect icon;
    for (int i = 0; i < 50 && (icon = delegate.statusItem()->geometry()).isEmpty(); ++i)
        QTest::qWait(100);
    ASSERT_FALSE(icon.isEmpty()) << "the tray host never embedded the icon";
    EXPECT_TRUE(delegate.statusItem()->tray()->isVisible());

    const auto click = [&] {
        QProcess::execute(u"xdotool"_qs, {u"mousemove"_qs, QString::number(icon.center().x()),
                                          QString::number(icon.center().y()), u"click"_qs, u"1"_qs});
    };
    click();
    QTRY_VERIFY_WITH_TIMEOUT(delegate.dropdown() && delegate.dropdown()->isVisible(), 5000);
    QTest::qWait(400);
    click();
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.dropdown()->isVisible(), 5000);

    tray.kill();
    tray.waitForFinished();
}

TEST(ShellSession, SecondLaunchShowsTheFirstInstancesQueue)
{
    setAccessibility(false);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir other;
    env.insert(u"HOME"_qs, other.path());
    env.insert(u"XDG_CONFIG_HOME"_qs, other.path() + u"/config"_qs);
    env.insert(u"XDG_DATA_HOME"_qs, other.path() + u"/data"_qs);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString lockFile = other.path() + u"/data/Vandrel/instance.lock"_qs;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(other.path() + u"/data/Vandrel/log.txt"_qs), 10000);
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_EQ(visibleWindowsNamed(u"Vandrel"_qs), 0);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindowsNamed(u"Vandrel"_qs), 1, 10000);

    // The session's end: the first instance quits cleanly.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

// A run killed outright leaves yt-dlp's staging folders and its temporaries;
// the next start removes them, and only them.
TEST(ShellSession, StartRemovesWhatAKilledRunLeftBehind)
{
    setAccessibility(false);
    QTemporaryDir other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, other.path());
    env.insert(u"XDG_CONFIG_HOME"_qs, other.path() + u"/config"_qs);
    env.insert(u"XDG_DATA_HOME"_qs, other.path() + u"/data"_qs);
    env.insert(u"TMPDIR"_qs, other.path() + u"/tmp"_qs);
    const QDir root(other.path());
    const auto touch = [&](const QString &relative) {
        QDir().mkpath(QFileInfo(root.filePath(relative)).path());
        QFile file(root.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    };
    const QString downloads = u"Downloads/飛梭/"_qs;
    touch(downloads + u".vrl-0D6A7C2E-1B5F-4C7A-9E3D-2A8B6C4D1E0F/Clip [abc].mp4.part"_qs);
    touch(downloads + u"Kept.mp4"_qs);
    touch(downloads + u".hidden-of-the-user"_qs);
    touch(u"tmp/vr-4F0C2B1A-7D3E-4A5B-8C9D-0E1F2A3B4C5D"_qs);
    touch(u"tmp/vr-ck-a1B2c3/vr-ck-0000.txt"_qs);
    touch(u"tmp/vr-ytdlp-5A6B/yt-dlp_linux"_qs);
    touch(u"tmp/someone-elses"_qs);
    touch(u"outside/keep"_qs);
    ASSERT_TRUE(QFile::link(root.filePath(u"outside"_qs), root.filePath(u"tmp/vr-link"_qs)));

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(other.path() + u"/data/Vandrel/log.txt"_qs), 10000);
    const auto names = [&](const QString &folder) {
        return QDir(root.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    };
    EXPECT_EQ(names(downloads), (QStringList{u".hidden-of-the-user"_qs, u"Kept.mp4"_qs}));
    // Qt may add a runtime folder of its own there.
    QStringList left = names(u"tmp"_qs);
    left.removeIf([](const QString &name) { return name.startsWith(u"runtime-"_qs); });
    EXPECT_EQ(left, QStringList{u"someone-elses"_qs});
    EXPECT_TRUE(QFile::exists(root.filePath(u"outside/keep"_qs))) << "a link is removed, never followed";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    home = &dir;
    // Nothing the application removes at start may belong to another test.
    QDir(dir.path()).mkpath(u"tmp"_qs);
    qputenv("TMPDIR", (dir.path() + u"/tmp"_qs).toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + u"/config"_qs).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + u"/data"_qs).toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Vandrel"_qs);
    QApplication::setApplicationName(u"Vandrel"_qs);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

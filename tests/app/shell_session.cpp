// The shell against a real session: its own X server and session bus (see
// CMakeLists.txt), a real tray host, the real accessibility switch and the
// real application binary.
#include "app/AppDelegate.h"
#include "app/DropdownActions.h"
#include "app/DropdownPanel.h"
#include "app/PermissionWindow.h"
#include "app/QuitRequest.h"
#include "app/ShowQueueSignal.h"
#include "app/StatusItem.h"
#include "app/XdgAutostart.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "hover/AXTrust.h"
#include "hover/HoverMonitor.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"

#include "app/test_session_setup.h"
#include "app/test_tray_host.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir *home = nullptr;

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

// app.vandrel.Quit from a connection of its own, as scripts/start.sh sends it,
// while this thread's event loop runs for the instance that answers.
QDBusMessage askToQuit()
{
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"start-script"_s);
    QDBusPendingCall call = other.asyncCall(
        QDBusMessage::createMethodCall(u"app.vandrel"_s, u"/app/vandrel"_s, u"app.vandrel"_s, u"Quit"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, 30000));
    QDBusMessage reply = call.reply();
    QDBusConnection::disconnectFromBus(u"start-script"_s);
    return reply;
}

// The process that owns app.vandrel on the session bus, 0 when none does.
uint nameOwner()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(u"app.vandrel"_s);
    return pid.isValid() ? pid.value() : 0;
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

    // A click on the floating button reaches the queue, which opens the
    // dropdown on its queue page, even when settings were shown last.
    delegate.showDropdown();
    QQuickItem *view = delegate.dropdown()->dropdownView();
    ASSERT_NE(view, nullptr);
    view->setProperty("showSettings", true);
    delegate.dropdown()->hide();
    emit delegate.hover()->targetClicked(imageTarget());
    ASSERT_EQ(delegate.manager()->items().size(), 1);
    EXPECT_EQ(delegate.manager()->items().first()->sourceURL(), imageTarget().sourceURL);
    ASSERT_NE(delegate.dropdown(), nullptr);
    EXPECT_TRUE(delegate.dropdown()->isVisible());
    EXPECT_EQ(view->property("page").toString(), u"main"_s);
    EXPECT_TRUE(delegate.hover()->lookup(imageTarget().sourceURL).has_value());

    // A second start's request over the session bus does the same.
    view->setProperty("showSettings", true);
    delegate.dropdown()->hide();
    ShowQueueSignal::post();
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.dropdown()->isVisible(); }, 10000));
    EXPECT_EQ(view->property("page").toString(), u"main"_s);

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
    // Every window of ours is titled with the product's name alone; the permission window may be up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowsNamed(u"飛梭"_s) == 1; }, 30000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VANDREL_APP_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowsNamed(u"飛梭"_s) == 2; }, 30000)) << "the dropdown opened";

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
    // The temporaries are in the application's own folder; the shared one
    // holds another program's "vr-" files, which stay.
    const QString own = u"data/Vandrel/tmp/"_s;
    touch(own + u"vr-4F0C2B1A-7D3E-4A5B-8C9D-0E1F2A3B4C5D"_s);
    touch(own + u"vr-ck-a1B2c3/vr-ck-0000.txt"_s);
    touch(own + u"vr-ytdlp-5A6B/yt-dlp_linux"_s);
    touch(u"tmp/vr-notes-of-another-program.txt"_s);
    touch(u"tmp/vr-ck-another-instance/vr-ck-1111.txt"_s);
    touch(u"tmp/someone-elses"_s);
    touch(u"outside/keep"_s);
    touch(u"elsewhere/keep"_s);
    ASSERT_TRUE(QFile::link(root.filePath(u"outside"_s), root.filePath(own + u"vr-link"_s)));
    // A link in place of a staging folder is removed itself, never entered.
    ASSERT_TRUE(QFile::link(root.filePath(u"elsewhere"_s), root.filePath(downloads + u".vrl-link"_s)));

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
    EXPECT_TRUE(names(own).isEmpty()) << names(own).join(u", "_s).toStdString();
    // Qt may add a runtime folder of its own there.
    QStringList left = names(u"tmp"_s);
    left.removeIf([](const QString &name) { return name.startsWith(u"runtime-"_s); });
    EXPECT_EQ(left,
              (QStringList{u"someone-elses"_s, u"vr-ck-another-instance"_s, u"vr-notes-of-another-program.txt"_s}));
    EXPECT_TRUE(QFile::exists(root.filePath(u"tmp/vr-ck-another-instance/vr-ck-1111.txt"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"outside/keep"_s))) << "a link is removed, never followed";
    EXPECT_TRUE(QFile::exists(root.filePath(u"elsewhere/keep"_s))) << "a link is removed, never followed";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);
}

// The autostart folder cannot be written: the setting and its box go off and the red note says why.
TEST(ShellSession, FailedAutostartWriteLeavesTheSettingOff)
{
    setAccessibility(true);
    XdgAutostart::unregisterApp();
    const QString folder = QFileInfo(XdgAutostart::entryPath()).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file where the folder should be fails every write, whoever runs the test.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        AppDelegate delegate;
        delegate.executable = home->path() + u"/prefix/bin/vandrel"_s;
        ASSERT_TRUE(delegate.settings()->launchAtLogin());
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        EXPECT_FALSE(delegate.settings()->launchAtLogin()) << "the start's write failed";
        EXPECT_EQ(delegate.settings()->statusNote(), Copy::loginItemFailed);

        // The box on the settings page, ticked by a click: the write fails again, the box goes off.
        delegate.showDropdown();
        QQuickView *window = delegate.dropdown()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        delegate.dropdown()->dropdownView()->setProperty("showSettings", true);
        const auto named = [&](const QString &name) {
            QList<QQuickItem *> open{window->rootObject()};
            while (!open.isEmpty()) {
                QQuickItem *item = open.takeFirst();
                if (item->objectName() == name)
                    return item;
                open += item->childItems();
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        QQuickItem *box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                box = named(u"launchToggle"_s);
                return box && box->isVisible() && box->width() > 0 && !QQuickTest::qIsPolishScheduled(window);
            },
            10000));
        EXPECT_FALSE(box->property("checked").toBool());
        delegate.settings()->setStatusNote(QString());
        QTest::mouseClick(window, Qt::LeftButton, {}, box->mapToScene(QPointF(10, box->height() / 2)).toPoint());
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.settings()->statusNote() == Copy::loginItemFailed; }, 10000))
            << "the click reached the setting";
        EXPECT_FALSE(delegate.settings()->launchAtLogin());
        EXPECT_FALSE(box->property("checked").toBool()) << "the box shows what is stored";
        QQuickItem *note = named(u"statusNote"_s);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, 10000));
        EXPECT_EQ(note->property("text").toString(), Copy::loginItemFailed);
        EXPECT_EQ(XdgAutostart::status(), XdgAutostart::Status::notRegistered);
    }
    // Later tests start with the folder writable and the setting on.
    ASSERT_TRUE(QFile::remove(folder));
    AppSettings().setLaunchAtLogin(true);
}

// The quit request over the session bus: answered once the question is
// settled, with whether the instance quits, and gone with the instance.
TEST(ShellSession, QuitRequestAnswersWhetherTheInstanceQuits)
{
    for (const bool quits : {false, true}) {
        SCOPED_TRACE(quits ? "quits" : "keeps downloading");
        int asked = 0;
        {
            QObject instance;
            ASSERT_TRUE(QuitRequest::serve(&instance, [&] {
                ++asked;
                return quits;
            }));
            EXPECT_EQ(nameOwner(), uint(QCoreApplication::applicationPid()));
            EXPECT_FALSE(QuitRequest::serve(&instance, [] { return true; })) << "one instance owns the name";
            const QDBusMessage answer = askToQuit();
            ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
            EXPECT_EQ(answer.arguments().value(0), QVariant(quits));
            EXPECT_EQ(asked, 1);
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return nameOwner() == 0; }, 10000)) << "released with the instance";
    }
}

// scripts/start.sh, as scripts/run.sh ends: a first start, a second one of
// the same program that only says so, and one after the installed program
// changed, which stops the old copy the way its 「結束」 does and starts the new.
TEST(ShellSession, StartScriptSaysSoAndReplacesAnOlderProgram)
{
    setAccessibility(true);
    QTemporaryDir other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, other.path());
    env.insert(u"XDG_CONFIG_HOME"_s, other.path() + u"/config"_s);
    env.insert(u"XDG_DATA_HOME"_s, other.path() + u"/data"_s);
    const QString prefix = other.path() + u"/prefix"_s;
    const QString program = prefix + u"/bin/vandrel"_s;
    const auto install = [&](const QByteArray &extra) {
        // As scripts/run.sh installs: a new file under the old name.
        QFile::remove(program);
        QDir().mkpath(prefix + u"/bin"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANDREL_APP_BINARY), program));
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(extra);
    };
    const auto start = [&](QString &out) {
        QProcess script;
        script.setProcessEnvironment(env);
        script.start(u"bash"_s, {QStringLiteral(VANDREL_SOURCE_DIR) + u"/scripts/start.sh"_s, prefix});
        EXPECT_TRUE(script.waitForFinished(120000));
        out = QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
        return script.exitCode();
    };
    const auto running = [](uint pid) { return QFile::exists(u"/proc/"_s + QString::number(pid)); };
    ASSERT_EQ(nameOwner(), 0u) << "no instance left from another test";

    install({});
    QString out;
    EXPECT_EQ(start(out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"飛梭 started: "_s + program)) << out.toStdString();
    const uint first = nameOwner();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(QFileInfo(u"/proc/%1/exe"_s.arg(first)).symLinkTarget(), program);

    EXPECT_EQ(start(out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"飛梭 is already running (pid %1) this same program"_s.arg(first))) << out.toStdString();
    EXPECT_FALSE(out.contains(u"started"_s));
    EXPECT_EQ(nameOwner(), first);

    // A changed program (its bytes differ): the old copy quits, the new one runs.
    install(QByteArray("\0", 1));
    EXPECT_EQ(start(out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"飛梭 is already running (pid %1) an older program"_s.arg(first))) << out.toStdString();
    EXPECT_TRUE(out.contains(u"飛梭 started: "_s + program)) << out.toStdString();
    EXPECT_FALSE(running(first)) << "the old copy has ended";
    const uint second = nameOwner();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(QFileInfo(u"/proc/%1/exe"_s.arg(second)).symLinkTarget(), program);

    // With nothing downloading the request quits at once, and says so.
    const QDBusMessage answer = askToQuit();
    if (answer.type() == QDBusMessage::ReplyMessage) {
        EXPECT_EQ(answer.arguments().value(0), QVariant(true));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(second); }, 30000));
    EXPECT_EQ(nameOwner(), 0u);
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    home = &dir;
    useSessionHome(dir);
    QApplication app(argc, argv);
    nameTheApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The permission window on a real window with the trust query stubbed.
#include "test_views_harness.h"

#include "app/PermissionWindow.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "settings/Theme.h"
#include "support/ProcessStat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class PermissionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        viewsApp();
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
        settings = std::make_unique<AppSettings>(home.filePath(u"store.conf"_s));
        window = std::make_unique<PermissionWindow>(settings.get());
        window->trusted = [this] {
            ++queries;
            return trust;
        };
        window->prompt = [this] { calls << u"prompt"_s; };
        window->settingsProgram = [this] { return program; };
        window->openSettings = [this] { calls << u"open"_s; };
        window->startHover = [this] { ++hoverStarts; };
        QObject::connect(window.get(), &PermissionWindow::trustGranted, window.get(), [this] { ++trustedCalls; });
    }

    QString log() const
    {
        QFile file(AppPaths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QQuickItem *item(const char *name) const
    {
        return ViewsTest::findIn(window->window()->rootObject(), QString::fromLatin1(name));
    }

    QTemporaryDir home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PermissionWindow> window;
    bool trust = false;
    int queries = 0;
    int hoverStarts = 0;
    int trustedCalls = 0;
    QStringList calls;
    QString program = u"GNOME 設定"_s;
};

} // namespace

TEST_F(PermissionTest, ShowsTheTextsAndPromptsBeforeOpeningSettings)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    // Titled with the product's name, like every window of ours.
    EXPECT_EQ(window->window()->title(), Copy::appName);
    EXPECT_EQ(window->window()->width(), 460);
    EXPECT_EQ(window->window()->minimumSize(), QSize(460, window->window()->height()));
    const QImage shot = window->window()->grabWindow();
    QDir().mkpath(u"views-png"_s);
    shot.save(u"views-png/permission.png"_s);
    const struct
    {
        const char *name;
        const QString &text;
    } texts[] = {
        {"permissionTitle", Copy::permissionTitle},
        {"permissionBody", Copy::permissionBody},
        {"permissionSteps", Copy::permissionSteps},
        {"permissionSettings", u"按鈕也會打開「GNOME 設定」，在那裡可以看到這個開關。"_s},
        {"openPrivacyButton", Copy::openPrivacy},
        {"laterButton", Copy::later},
    };
    for (const auto &t : texts)
        EXPECT_EQ(item(t.name)->property("text").toString(), t.text) << t.name;
    // No browser scripting here, so no automation explanation either.
    EXPECT_EQ(item("permissionNote"), nullptr);
    // Every line a Linux user reads: the session switch, the restart of running browsers.
    EXPECT_TRUE(Copy::permissionSteps.contains(u"重新開啟"_s));
    for (const QString &foreign : {u"macOS"_s, u"Mac"_s, u"系統設定"_s, u"App"_s, u"+"_s})
        EXPECT_FALSE((Copy::permissionBody + Copy::permissionSteps + Copy::openPrivacy).contains(foreign))
            << foreign.toStdString();
    // Wrapped texts are never cut: each is as tall as its lines need.
    QQuickItem *body = item("permissionBody");
    EXPECT_GE(body->height(), body->property("implicitHeight").toReal());
    EXPECT_GT(body->property("lineCount").toInt(), 1);
    // One word for the switch throughout: the button's.
    EXPECT_TRUE(Copy::openPrivacy.contains(u"輔助使用"_s));
    for (const QString &text : {Copy::permissionTitle, Copy::permissionBody, Copy::permissionSteps,
                                Copy::permissionOpensSettings, Copy::permissionNoSettings})
        EXPECT_FALSE(text.contains(u"輔助技術"_s)) << text.toStdString();
    // No empty band: the window ends the padding below the buttons.
    QQuickItem *open = item("openPrivacyButton");
    const qreal buttonsEnd = open->mapToScene(QPointF(0, open->height())).y();
    EXPECT_NEAR(window->window()->height() - buttonsEnd, Theme::padding, 1.5) << "the padding and nothing more";

    QTest::mouseClick(window->window(), Qt::LeftButton, {}, open->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_EQ(calls, (QStringList{u"prompt"_s, u"open"_s}));
}

// On openbox, LXDE or i3 nothing opens: the window says so instead of naming a program.
TEST_F(PermissionTest, SaysWhenThisDesktopHasNoSettingsProgram)
{
    program.clear();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    EXPECT_EQ(item("permissionSettings")->property("text").toString(), Copy::permissionNoSettings);
    EXPECT_FALSE(Copy::permissionNoSettings.contains(u"%1"_s));
}

TEST_F(PermissionTest, TimerKeepsPollingWhileHiddenUntilTrustArrives)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    QQuickItem *later = item("laterButton");
    QTest::mouseClick(window->window(), Qt::LeftButton, {}, later->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isPolling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return queries >= 2; }, 10000)) << "polls while hidden";
    EXPECT_FALSE(log().contains(u"permission granted"_s));

    trust = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isPolling(); }, 10000));
    EXPECT_TRUE(log().contains(u"Z AX trusted: true (permission granted)\n"_s)) << log().toStdString();
    EXPECT_EQ(hoverStarts, 1);
    EXPECT_EQ(trustedCalls, 1);
    EXPECT_FALSE(window->isVisible()) << "hidden at trust: no notice";
    EXPECT_FALSE(window->showsGranted());
    const int after = queries;
    // Nothing may happen: longer than a poll's interval.
    QTest::qWait(1200);
    EXPECT_EQ(queries, after) << "no polling after trust";
}

TEST_F(PermissionTest, TrustWhileShownSaysToRestartBrowsersThenHides)
{
    settings->setHoverEnabled(false);
    window->grantedNoticeMs = 600;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    trust = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isPolling(); }, 10000));
    EXPECT_EQ(hoverStarts, 0) << "hover off: the monitor stays stopped";
    EXPECT_EQ(trustedCalls, 1);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->showsGranted());
    EXPECT_EQ(window->window()->title(), Copy::appName);
    EXPECT_EQ(item("permissionTitle")->property("text").toString(), Copy::permissionGrantedTitle);
    EXPECT_EQ(item("permissionBody")->property("text").toString(), Copy::permissionGrantedBody);
    EXPECT_FALSE(item("permissionSteps")->isVisible());
    EXPECT_FALSE(item("openPrivacyButton")->isVisible());
    EXPECT_FALSE(item("permissionSettings")->isVisible());
    // The shorter notice gets a shorter window.
    QQuickItem *notice = item("permissionBody");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::abs(window->window()->height() - notice->mapToScene(QPointF(0, notice->height())).y()
                            - Theme::padding)
                < 1.5;
        },
        10000));
    QDir().mkpath(u"views-png"_s);
    window->window()->grabWindow().save(u"views-png/permission-granted.png"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000)) << "closes itself";

    // Shown again later (trust lost), it explains the steps afresh.
    trust = false;
    window->show();
    EXPECT_FALSE(window->showsGranted());
    EXPECT_TRUE(item("permissionSteps")->isVisible());
    EXPECT_EQ(window->window()->title(), Copy::appName);
}

TEST_F(PermissionTest, SecondShowKeepsThePlaceAndOneTimer)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    window->window()->setPosition(40, 50);
    // The move has been through the X server and its answer is handled.
    QGuiApplication::sync();
    const QPoint placed = window->window()->position();
    window->show();
    QElapsedTimer since;
    since.start();
    const int before = queries;
    QGuiApplication::sync();
    EXPECT_EQ(window->window()->position(), placed);
    // One running timer, started afresh by the show: about one query a second,
    // never more than the time since allows (two timers would ask twice as
    // often). A slow run only asks less often.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queries > before; }, 10000)) << "the timer runs";
    QTest::qWait(3200);
    EXPECT_LE(queries - before, since.elapsed() / PermissionWindow::trustPollMs + 1);

    // The close box only hides; the window comes back on the next show.
    window->window()->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isPolling());
    window->show();
    EXPECT_TRUE(window->isVisible());
}

// The desktop's settings program, found on PATH, is started as the user's
// own: its page named, none of our descriptors (an inheritable pipe here) in
// it. One that cannot be started, or none at all, is told to the caller.
TEST(PermissionSettingsProgram, StartsWithItsPageAndOnlyTheStandardDescriptors)
{
    int leakyPipe[2];
    ASSERT_EQ(::pipe(leakyPipe), 0);
    const QByteArray savedPath = qgetenv("PATH");
    struct Case
    {
        const char *name;
        QByteArray program; // empty: nothing installed
        bool opens;
    };
    const Case cases[] = {
        {"runs", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\necho $$ > \"$0.pid\"\nexec /bin/sleep 60\n", true},
        {"cannot start", "not a program", false},
        {"none installed", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gnome-control-center"_s);
        if (!c.program.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.program);
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir.path()));
        const bool opened = PermissionWindow::openAccessibilitySettings();
        qputenv("PATH", savedPath);
        EXPECT_EQ(opened, c.opens);
        if (!c.opens)
            continue;
        pid_t pid = 0;
        const auto started = [&] {
            if (pid == 0) {
                QFile pidFile(path + u".pid"_s);
                if (pidFile.open(QIODevice::ReadOnly))
                    pid = pid_t(pidFile.readAll().trimmed().toInt());
            }
            return programAsleep(pid, "/bin/sleep");
        };
        ASSERT_TRUE(QTest::qWaitFor(started, 10000)) << "the settings program never ran";
        QStringList held = QDir(u"/proc/%1/fd"_s.arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        held.sort();
        EXPECT_EQ(held, (QStringList{u"0"_s, u"1"_s, u"2"_s}));
        QFile arguments(path + u".args"_s);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        EXPECT_EQ(arguments.readAll(), "universal-access\n");
        ::kill(pid, SIGKILL);
    }
    ::close(leakyPipe[0]);
    ::close(leakyPipe[1]);
}

// The dropdown's image picker against a real Chromium under a window manager:
// the dropdown, opened by a click on the tray icon, takes the focus, and the
// picker still reads the page of the browser that was in front before it.

#include "app/test_tray_host.h"
#include "hover/BrowserSession.h"
#include "hover/BrowserTree.h"
#include "hover/test_hover_wait.h"

#include "app/AppDelegate.h"
#include "app/DropdownPanel.h"
#include "app/StatusItem.h"
#include "engine/DownloadManager.h"
#include "hover/X11ActiveWindow.h"
#include "resolver/CurlSession.h"
#include "support/PrintValues.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QTemporaryDir> home;
// Stays null when chromium or openbox is missing. SetUp takes that as the sign to skip, before
// anything reads it.
std::unique_ptr<BrowserSession> session;
std::unique_ptr<QApplication> app;

// Process id of the window in front. No front window gives 0, so a wait for a given process simply
// goes on until a window turns up.
qint32 frontPid()
{
    const auto front = X11ActiveWindow().frontmost();
    return front ? front->pid : 0;
}

class PagePickerSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!BrowserSession::installed(BrowserSession::Browser::chromium)
            || QStandardPaths::findExecutable(u"openbox"_s).isEmpty())
            return;
        // The folders are set before the browser session and the application are made, so both
        // start with the temporary home in their environment.
        home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(home->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path() + u"/config"_s));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->path() + u"/data"_s));
        session = std::make_unique<BrowserSession>(BrowserSession::Browser::chromium, true);
        // QApplication keeps a reference to argc and uses argv for its whole life, so they are
        // static and outlast this function.
        static int argc = 1;
        static char name[] = "test_page_picker_session";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setOrganizationName(u"Vandrel"_s);
        QApplication::setApplicationName(u"Vandrel"_s);
    }
    static void TearDownTestSuite()
    {
        CurlSession::setTestOverrides(std::nullopt);
        // Taken down in the reverse order of creation. The home folder goes last because the other
        // two were started with it as their HOME.
        app.reset();
        session.reset();
        home.reset();
    }
    void SetUp() override
    {
        if (!session)
            GTEST_SKIP() << "chromium or openbox is not installed";
        ASSERT_TRUE(session->ok) << session->error.toStdString();
        // The page takes time to load, so a test starts once the element with the id photo is
        // found in the browser's window, waiting 30 seconds at most.
        ASSERT_TRUE(BrowserSession::waitFor(
            [] { return BrowserTree::findByID(session->window(), u"photo"_s) != nullptr; }, 30000));
    }
};

} // namespace

TEST_F(PagePickerSession, TrayDropdownPicksTheImagesOfTheBrowserBehindIt)
{
    // The page is fetched again by this process, from the same local server.
    CurlSession::TestOverrides overrides;
    overrides.connectTo = {u":80:127.0.0.1:"_s + session->port};
    overrides.loopbackPorts = {quint16(session->port.toUInt())};
    CurlSession::setTestOverrides(overrides);

    QProcess tray;
    ASSERT_TRUE(startTrayHost(tray)) << "the tray host did not start";

    // The browser in front, as the user left it.
    if (!eventually([] { return frontPid() == session->browserPid; }, 2000))
        QProcess::execute(u"xdotool"_s,
                          {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"chromium"_s, u"windowactivate"_s});
    ASSERT_TRUE(eventually([] { return frontPid() == session->browserPid; }));

    AppDelegate delegate;
    delegate.askQuitAnyway = [] { return false; };
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_TRUE(clickTrayIcon(*delegate.statusItem())) << "the tray host never showed the icon";
    ASSERT_TRUE(eventually([&] { return delegate.dropdown() && delegate.dropdown()->isVisible(); }));
    // The dropdown has the focus now: this process is in front.
    ASSERT_TRUE(eventually([] { return frontPid() == qint32(getpid()); }));

    delegate.dropdown()->pickPageImages();
    DownloadManager *manager = delegate.manager();
    // A note ends the wait as images do, so a pick that fails with a note is reported by the next
    // line without using up the 20 seconds.
    ASSERT_TRUE(eventually([&] { return !manager->pageImages().isEmpty() || manager->pageImageNote(); }, 20000));
    EXPECT_EQ(manager->pageImageNote(), std::nullopt);
    QStringList urls;
    for (const PageImage &image : manager->pageImages())
        urls.append(image.url);
    EXPECT_TRUE(urls.contains(u"http://www.news.example.org/hover/thumb.png"_s)) << urls.join(u' ').toStdString();
    EXPECT_TRUE(urls.contains(u"http://www.news.example.org/hover/photo.png"_s)) << urls.join(u' ').toStdString();

    stopTrayHost(tray);
}

// The hover monitor's X11 pieces on a private X server: the pointer and its
// raw motion as XTest moves it, and the frontmost application as EWMH names it.

#include "hover/Browsers.h"
#include "hover/PrivateXvfb.h"
#include "hover/X11ActiveWindow.h"
#include "hover/X11ActiveWindowWatch.h"
#include "hover/X11Connection.h"
#include "hover/X11HoverPlatform.h"
#include "hover/X11MotionWatch.h"
#include "hover/X11Pointer.h"
#include "settings/CookieBrowser.h"

#include <QGuiApplication>
#include <QTest>

#include "test_hover_input.h"
#include "test_hover_wait.h"

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<PrivateDisplay> display;
std::unique_ptr<QGuiApplication> app;

class X11Pieces : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        display = std::make_unique<PrivateDisplay>();
        static int argc = 1;
        static char name[] = "test_hover_monitor_x11";
        static char *argv[] = {name, nullptr};
        if (display->ok)
            app = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite()
    {
        app.reset();
        display.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(display->ok);
        x = X11Connection::shared();
        ASSERT_TRUE(x);
    }

    // A window with the given class and process id, made active as a window
    // manager would.
    xcb_window_t activeWindow(const QByteArray &wmClass, std::optional<uint32_t> pid)
    {
        xcb_connection_t *c = x->get();
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x->root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!wmClass.isEmpty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                uint32_t(wmClass.size()), wmClass.constData());
        if (pid)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &*pid);
        setActive(w);
        return w;
    }
    void setActive(xcb_window_t w)
    {
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW,
                            32, 1, &w);
        xcb_flush(x->get());
    }

    std::shared_ptr<X11Connection> x;
};

} // namespace

TEST(X11WindowClasses, BrowsersByTheirLinuxNames)
{
    struct Case
    {
        QString instance, windowClass;
        std::optional<QString> id;
        std::optional<BrowserFamily> family;
        CookieBrowser cookies;
    } cases[] = {
        {u"google-chrome"_s, u"Google-chrome"_s, u"com.google.Chrome"_s, BrowserFamily::chromium,
         CookieBrowser::chrome},
        {u"chromium"_s, u"Chromium"_s, u"org.chromium.Chromium"_s, BrowserFamily::chromium, CookieBrowser::none},
        {u"Navigator"_s, u"firefox"_s, u"org.mozilla.firefox"_s, BrowserFamily::axOnly, CookieBrowser::firefox},
        {u"Navigator"_s, u"firefox-esr"_s, u"org.mozilla.firefox"_s, BrowserFamily::axOnly, CookieBrowser::firefox},
        {u"brave-browser"_s, u"Brave-browser"_s, u"com.brave.Browser"_s, BrowserFamily::chromium, CookieBrowser::brave},
        {u"microsoft-edge"_s, u"Microsoft-edge"_s, u"com.microsoft.edgemac"_s, BrowserFamily::chromium,
         CookieBrowser::edge},
        {u"vivaldi-stable"_s, u"Vivaldi-stable"_s, u"com.vivaldi.Vivaldi"_s, BrowserFamily::chromium,
         CookieBrowser::vivaldi},
        {u"opera"_s, u"Opera"_s, u"com.operasoftware.Opera"_s, BrowserFamily::chromium, CookieBrowser::opera},
        {u"gedit"_s, u"Gedit"_s, std::nullopt, std::nullopt, CookieBrowser::none},
        {{}, {}, std::nullopt, std::nullopt, CookieBrowser::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowClass.toStdString());
        const auto id = X11ActiveWindow::bundleIDForClass(c.instance, c.windowClass);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(Browsers::family(id), c.family);
        EXPECT_EQ(CookieBrowsers::forBundle(id), c.cookies);
    }
}

TEST_F(X11Pieces, FrontmostApplicationFromEWMH)
{
    const X11ActiveWindow reader(x);
    EXPECT_EQ(reader.frontmost(), std::nullopt); // no window manager has said anything yet

    activeWindow(QByteArray("Navigator\0firefox-esr\0", 22), 1234);
    const auto front = reader.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, 1234);
    EXPECT_EQ(front->bundleID, u"org.mozilla.firefox"_s);
    EXPECT_EQ(front->name, u"firefox-esr"_s);

    activeWindow(QByteArray("gedit\0Gedit\0", 12), 99);
    EXPECT_EQ(reader.frontmost()->bundleID, std::nullopt);
    EXPECT_EQ(reader.frontmost()->pid, 99);

    // No process id: nothing to ask; no active window: nothing in front.
    activeWindow(QByteArray("chromium\0Chromium\0", 18), std::nullopt);
    EXPECT_EQ(reader.frontmost(), std::nullopt);
    setActive(XCB_WINDOW_NONE);
    EXPECT_EQ(reader.frontmost(), std::nullopt);
}

TEST_F(X11Pieces, OwnWindowInFrontGivesTheLastOtherApplication)
{
    // Our own dropdown taking the focus must not hide the browser behind it.
    X11ActiveWindow reader(x);
    const uint32_t self = uint32_t(getpid());
    const QByteArray ownClass("vandrel\0Vandrel\0", 16);
    const auto outside = [&] { return reader.frontmostOutsideSelf(); };

    // Nothing remembered yet: our own window stands for nothing.
    activeWindow(ownClass, self);
    reader.noteActiveWindow();
    EXPECT_EQ(outside(), std::nullopt);
    EXPECT_EQ(reader.frontmost()->pid, qint32(self));

    const xcb_window_t browser = activeWindow(QByteArray("chromium\0Chromium\0", 18), 4321);
    reader.noteActiveWindow();
    EXPECT_EQ(outside()->pid, 4321);
    activeWindow(ownClass, self);
    reader.noteActiveWindow();
    ASSERT_TRUE(outside());
    EXPECT_EQ(outside()->pid, 4321);
    EXPECT_EQ(outside()->bundleID, u"org.chromium.Chromium"_s);

    // Nothing active is nothing in front, and leaves the memory alone.
    setActive(XCB_WINDOW_NONE);
    reader.noteActiveWindow();
    EXPECT_EQ(outside(), std::nullopt);
    activeWindow(ownClass, self);
    EXPECT_EQ(outside()->pid, 4321);

    // Another application in front answers as it is, and is remembered next.
    const xcb_window_t editor = activeWindow(QByteArray("gedit\0Gedit\0", 12), 99);
    reader.noteActiveWindow();
    EXPECT_EQ(outside()->pid, 99);
    activeWindow(ownClass, self);
    reader.noteActiveWindow();
    EXPECT_EQ(outside()->pid, 99);

    // The remembered window gone: nothing.
    xcb_destroy_window(x->get(), editor);
    xcb_destroy_window(x->get(), browser);
    xcb_flush(x->get());
    EXPECT_EQ(outside(), std::nullopt);
}

TEST_F(X11Pieces, ActiveWindowChangesAreWatched)
{
    int changes = 0;
    X11ActiveWindowWatch watch([&] { ++changes; });
    ASSERT_TRUE(watch.active());
    activeWindow(QByteArray("chromium\0Chromium\0", 18), 4321);
    EXPECT_TRUE(eventually([&] { return changes > 0; }));

    // The platform remembers the browser in front when it is made, and its
    // watch keeps it while our own window has the focus.
    X11HoverPlatform platform;
    activeWindow(QByteArray("vandrel\0Vandrel\0", 16), uint32_t(getpid()));
    const int seen = changes;
    ASSERT_TRUE(eventually([&] { return changes > seen; }));
    ASSERT_TRUE(platform.frontmostOutsideSelf());
    EXPECT_EQ(platform.frontmostOutsideSelf()->pid, 4321);
    EXPECT_EQ(platform.frontmost()->pid, qint32(getpid()));
}

TEST_F(X11Pieces, PointerAndItsMotion)
{
    int moves = 0;
    X11MotionWatch watch([&] { ++moves; });
    ASSERT_TRUE(watch.active());

    fakeMotion(*x, 321, 123);
    EXPECT_EQ(X11Pointer(x).position(), QPointF(321, 123));
    // In the y-up space of an 800-point-tall screen.
    X11HoverPlatform platform;
    EXPECT_EQ(platform.pointer(), QPointF(321, 800 - 123));
    ASSERT_TRUE(eventually([&] { return moves > 0; }));

    // Dragging counts as well.
    fakeButton(*x, true);
    drainInput(*x);
    moves = 0;
    fakeMotion(*x, 400, 300);
    ASSERT_TRUE(eventually([&] { return moves > 0; }));
    fakeButton(*x, false);

    // Nothing moves, nothing is reported: a wait is the only way to see that.
    drainInput(*x);
    moves = 0;
    QTest::qWait(300);
    EXPECT_EQ(moves, 0);
}

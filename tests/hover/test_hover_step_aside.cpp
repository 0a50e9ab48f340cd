// The floating button and the application's own windows, on an X server of
// the test's own (no other program's window can come between): a click that
// opens the dropdown sends the button and its tip away at once, no hit test
// brings it back while one of our windows covers the page under the pointer,
// and it returns over its target once that window is gone or lies elsewhere.

#include "FakeAXTree.h"
#include "FakeDesktop.h"
#include "settings/TempHome.h"
#include "test_hover_wait.h"

#include "hover/Coordinates.h"
#include "hover/HoverButtonPanel.h"
#include "hover/HoverMonitor.h"
#include "hover/HoverPanel.h"
#include "hover/PrivateXvfb.h"
#include "hover/TipView.h"
#include "hover/TuftButtonView.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Entry = FakeAXTree::Entry;

namespace {

const qint32 browserPid = qint32(QCoreApplication::applicationPid()) + 100;
const QString photoURL = u"https://news.example.org/photo.jpg"_s;
const QRectF photoFrame{100, 100, 400, 300}; // accessibility (y-down)
const HoverTarget photoTarget{DownloadIntent::image, photoURL, photoURL, photoFrame, u"Photo"_s};

class HoverStepAside : public TempHome
{
protected:
    static void SetUpTestSuite()
    {
        display = new PrivateDisplay;
        static int argc = 1;
        static char name[] = "test_hover_step_aside";
        static char *argv[] = {name, nullptr};
        // Never destroyed, as in the other hover tests: a shaped window's
        // teardown needs Qt's thread storage, which goes first at exit.
        if (display->ok)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(display->ok);
        TempHome::SetUp();
        const int appNode = tree.add(-1, Entry{u"AXApplication"_s});
        const int window = tree.add(appNode, Entry{u"AXWindow"_s});
        const int web = tree.add(window, Entry{u"AXWebArea"_s, u"https://news.example.org/story"_s});
        const int body = tree.add(web, Entry{u"AXGroup"_s, {}, {}, {}, u"content"_s});
        tree.hit = tree.add(body, Entry{u"AXImage"_s, photoURL, photoFrame, u"Photo"_s});
        tree.apps.insert(browserPid, appNode);
        tree.focusedWindow.insert(appNode, window);

        desktop = std::make_shared<FakeDesktop>();
        desktop->front = FrontApp{browserPid, u"com.google.Chrome"_s, u"Chromium"_s};
        desktop->at = Coordinates::appKitPoint(photoFrame.center());
        monitor = std::make_unique<HoverMonitor>(desktop, tree);

        // As the application wires it: the click enqueues, and the queue's
        // activity sends the button aside and opens the dropdown, here a
        // plain window of ours.
        dropdown = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        QObject::connect(monitor.get(), &HoverMonitor::targetClicked, dropdown.get(), [this] {
            ++clicks;
            monitor->stepAside();
            dropdown->show();
        });
    }
    void TearDown() override
    {
        dropdown.reset();
        monitor.reset();
        TempHome::TearDown();
    }

    // One scheduling and the hit test it queued, if any, up to its answer.
    void pass()
    {
        desktop->t += 1s;
        monitor->schedule();
        ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    }
    bool buttonShown() const { return monitor->panel().panel()->isVisible(); }
    // The top-level window the X server has under the pointer.
    QWindow *windowAtPointer() const
    {
        return QGuiApplication::topLevelAt(Coordinates::qtPoint(photoFrame.center()).toPoint());
    }
    // A click on the disc with the pointer on it, so that the tip shows.
    void clickTheDisc()
    {
        TuftButtonView *disc = monitor->panel().button();
        ASSERT_TRUE(eventually([&] { return disc->isVisible(); }));
        QTest::mouseMove(disc, disc->rect().center());
        ASSERT_TRUE(eventually([&] { return monitor->panel().tip()->isVisible(); }));
        QTest::mouseClick(disc, Qt::LeftButton, Qt::NoModifier, disc->rect().center());
    }

    static inline PrivateDisplay *display = nullptr;
    FakeAXTree tree;
    std::shared_ptr<FakeDesktop> desktop;
    std::unique_ptr<HoverMonitor> monitor;
    std::unique_ptr<QWidget> dropdown;
    int clicks = 0;
};

} // namespace

TEST_F(HoverStepAside, AWindowOfOursOverThePageKeepsTheButtonAway)
{
    const QRect overPointer(Coordinates::qtPoint(photoFrame.center()).toPoint() - QPoint(150, 100), QSize(300, 200));
    dropdown->setGeometry(overPointer);
    monitor->start();
    ASSERT_TRUE(monitor->enabled());
    pass();
    ASSERT_EQ(monitor->current(), photoTarget);

    clickTheDisc();
    ASSERT_EQ(clicks, 1);
    EXPECT_FALSE(buttonShown());
    EXPECT_FALSE(monitor->panel().tip()->isVisible());

    // While it covers the page under the pointer, the browser's answer
    // brings no button back, by hit test or by tick.
    ASSERT_TRUE(eventually([&] { return windowAtPointer() == dropdown->windowHandle(); }));
    pass();
    EXPECT_FALSE(buttonShown());
    EXPECT_EQ(monitor->current(), std::nullopt);
    desktop->t += 1s;
    monitor->tick();
    ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    EXPECT_FALSE(buttonShown());

    // Gone: the next hit test shows the button over the photo again.
    dropdown->hide();
    ASSERT_TRUE(eventually([&] { return windowAtPointer() == nullptr; }));
    pass();
    EXPECT_EQ(monitor->current(), photoTarget);
    EXPECT_TRUE(buttonShown());
}

TEST_F(HoverStepAside, AWindowOfOursElsewhereLetsItBackOverItsTarget)
{
    const QPointF pointer = Coordinates::qtPoint(photoFrame.center());
    dropdown->setGeometry(QRect(pointer.toPoint() + QPoint(400, 250), QSize(200, 100)));
    monitor->start();
    ASSERT_TRUE(monitor->enabled());
    pass();
    ASSERT_EQ(monitor->current(), photoTarget);
    const QRectF anchor = monitor->panel().anchor();

    clickTheDisc();
    ASSERT_EQ(clicks, 1);
    EXPECT_FALSE(buttonShown());
    // The target stays; the next hit test puts the button back where it was.
    EXPECT_EQ(monitor->current(), photoTarget);
    ASSERT_TRUE(eventually([&] { return dropdown->windowHandle() && dropdown->windowHandle()->isExposed(); }));
    pass();
    EXPECT_TRUE(buttonShown());
    EXPECT_EQ(monitor->current(), photoTarget);
    EXPECT_EQ(monitor->panel().anchor(), anchor);
}

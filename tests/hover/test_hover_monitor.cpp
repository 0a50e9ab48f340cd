// The hover loop's state machine against a made-up desktop (pointer, window in
// front, trust, time) and a made-up accessibility tree, with the real button
// on the test's X server.

#include "FakeAXTree.h"
#include "FakeDesktop.h"
#include "settings/TempHome.h"
#include "test_hover_wait.h"

#include "hover/Coordinates.h"
#include "hover/HoverButtonPanel.h"
#include "hover/HoverMonitor.h"
#include "hover/HoverPanel.h"
#include "hover/TipView.h"
#include "hover/TuftButtonView.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/CookieBrowser.h"
#include "settings/Copy.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <future>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using Entry = FakeAXTree::Entry;

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "test_hover_monitor";
    static char *argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's thread storage goes before a static
    // application would, and a shaped window's teardown needs it.
    static QApplication *instance = new QApplication(argc, argv);
    return *instance;
}

// The monitor never asks about this process's own windows, so the browser's
// process is one that cannot be this one (with a fixed number, a run whose
// own process had that number failed every test that finds a target).
const qint32 chromePid = qint32(QCoreApplication::applicationPid()) + 100;
const QString chromeID = u"com.google.Chrome"_s;
const QString pageURL = u"https://news.example.org/story"_s;
const QString photoURL = u"https://news.example.org/photo.jpg"_s;
const QString watchURL = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s;
const QRectF photoFrame{100, 100, 400, 300}; // accessibility (y-down)

class HoverMonitorTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        app();
        const int appNode = tree.add(-1, Entry{u"AXApplication"_s});
        const int window = tree.add(appNode, Entry{u"AXWindow"_s});
        web = tree.add(window, Entry{u"AXWebArea"_s, pageURL});
        body = tree.add(web, Entry{u"AXGroup"_s, {}, {}, {}, u"content"_s});
        photo = addImage(photoFrame);
        tree.apps.insert(chromePid, appNode);
        tree.focusedWindow.insert(appNode, window);
        tree.hit = photo;

        desktop = std::make_shared<FakeDesktop>();
        desktop->front = FrontApp{chromePid, chromeID, u"Chromium"_s};
        pointAtAX(photoFrame.center());
        monitor = std::make_unique<HoverMonitor>(desktop, tree);
        QObject::connect(monitor.get(), &HoverMonitor::targetClicked, monitor.get(),
                         [this](const HoverTarget &t) { clicked.append(t); });
        QObject::connect(monitor.get(), &HoverMonitor::revealRequested, monitor.get(),
                         [this](const QString &path) { revealed.append(path); });
        QObject::connect(monitor.get(), &HoverMonitor::automationNeeded, monitor.get(), [this] { ++automationAsks; });
    }
    void TearDown() override
    {
        monitor.reset();
        TempHome::TearDown();
    }

    int addImage(const QRectF &frame, const QString &url = photoURL)
    {
        return tree.add(body, Entry{u"AXImage"_s, url, frame, u"Photo"_s});
    }
    void pointAtAX(const QPointF &p) { desktop->at = Coordinates::appKitPoint(p); }
    void startTrusted()
    {
        monitor->start();
        ASSERT_TRUE(monitor->enabled());
    }
    // One scheduling and the hit test it queued, up to its answer.
    void pass()
    {
        monitor->schedule();
        ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    }
    QStringList log() const
    {
        QFile f(AppPaths::logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.append(QString::fromUtf8(line).section(u' ', 1));
        return lines;
    }
    QStringList logWith(const QString &start) const
    {
        return log().filter(QRegularExpression(u"^"_s + QRegularExpression::escape(start)));
    }
    bool buttonShown() const { return monitor->panel().panel()->isVisible(); }

    FakeAXTree tree;
    int web = -1, body = -1, photo = -1;
    std::shared_ptr<FakeDesktop> desktop;
    std::unique_ptr<HoverMonitor> monitor;
    QList<HoverTarget> clicked;
    QStringList revealed;
    int automationAsks = 0;
};

const HoverTarget photoTarget{DownloadIntent::image, photoURL, photoURL, photoFrame, u"Photo"_s};

} // namespace

TEST(HoverMonitorPhase, FromQueueStates)
{
    EXPECT_EQ(buttonPhase(DownloadStatus::queued), HoverButtonPhase::running);
    EXPECT_EQ(buttonPhase(DownloadStatus::running), HoverButtonPhase::running);
    EXPECT_EQ(buttonPhase(DownloadStatus::completed), HoverButtonPhase::done);
    EXPECT_EQ(buttonPhase(DownloadStatus::failed), HoverButtonPhase::failed);
    EXPECT_EQ(buttonPhase(DownloadStatus::cancelled), HoverButtonPhase::idle);
}

TEST_F(HoverMonitorTest, StartsOnlyWhenTrustedAndRunsOnItsOwnThread)
{
    desktop->trust = false;
    monitor->start();
    EXPECT_FALSE(monitor->enabled());
    EXPECT_FALSE(desktop->motion);
    pass();
    EXPECT_FALSE(monitor->current());

    desktop->trust = true;
    monitor->setEnabled(true);
    EXPECT_TRUE(monitor->enabled());
    EXPECT_TRUE(desktop->motion);
    EXPECT_EQ(log().mid(0, 2),
              (QStringList{u"AX trusted: false (hover start)"_s, u"AX trusted: true (hover start)"_s}));
    monitor->start(); // already on: no second line
    EXPECT_EQ(logWith(u"AX trusted"_s).size(), 2);

    // The tick finds the target by itself.
    ASSERT_TRUE(eventually([&] { return monitor->current() == photoTarget; }));
    EXPECT_TRUE(buttonShown());
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::chrome);

    bool named = false;
    QDirIterator tasks(u"/proc/self/task"_s);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "app.vandrel.ax")
            named = true;
    }
    EXPECT_TRUE(named);

    monitor->setEnabled(false);
    EXPECT_FALSE(monitor->enabled());
    EXPECT_FALSE(monitor->current());
    EXPECT_FALSE(buttonShown());
    EXPECT_FALSE(desktop->motion);
}

TEST_F(HoverMonitorTest, SameTargetWithinThreePointsKeepsTheButton)
{
    startTrusted();
    desktop->motion(); // pointer movement schedules as the tick does
    ASSERT_TRUE(eventually([&] { return monitor->current() == photoTarget; }));
    const QRectF anchor = monitor->panel().anchor();

    struct Case
    {
        const char *what;
        QRectF frame;
        bool moves;
    } cases[] = {
        {"2 points right and down", photoFrame.translated(2, 2), false},
        {"2 points wider, much taller", photoFrame.adjusted(0, 0, 2, 80), false},
        {"3 points wider", photoFrame.adjusted(0, 0, 3, 0), true},
        {"3 points left", photoFrame.translated(-3, 0), true},
        {"3 points up", photoFrame.translated(0, -3), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the first frame, then the changed one.
        tree.hit = photo;
        pass();
        tree.hit = addImage(c.frame);
        pass();
        EXPECT_EQ(monitor->current()->frameAX, c.moves ? c.frame : photoFrame);
        EXPECT_EQ(monitor->panel().anchor() != anchor, c.moves);
    }
    // Another address at the same place is another target.
    tree.hit = addImage(photoFrame, u"https://news.example.org/other.jpg"_s);
    pass();
    EXPECT_EQ(monitor->current()->sourceURL, u"https://news.example.org/other.jpg"_s);

    // Each target is logged once, however often it is shown.
    EXPECT_EQ(logWith(u"hover target:"_s),
              (QStringList{u"hover target: image https://news.example.org/photo.jpg frame=400x300 title=Photo"_s,
                           u"hover target: image https://news.example.org/other.jpg frame=400x300 title=Photo"_s}));
}

TEST_F(HoverMonitorTest, LeavingAndComingBack)
{
    startTrusted();
    pass();
    ASSERT_TRUE(monitor->current());
    tree.hit = -1; // off the media the browser answers "no value"

    // 13 points beyond the right edge is still within the zone.
    pointAtAX(QPointF(photoFrame.right() + 13, photoFrame.center().y()));
    pass();
    desktop->t += 1s;
    monitor->checkLeave();
    EXPECT_TRUE(monitor->current());

    // Out and back within 0.18 s: the button stays.
    pointAtAX(QPointF(photoFrame.right() + 30, photoFrame.center().y()));
    pass();
    desktop->t += 100ms;
    monitor->checkLeave();
    pointAtAX(photoFrame.center());
    monitor->checkLeave();
    desktop->t += 150ms;
    pointAtAX(QPointF(photoFrame.right() + 30, photoFrame.center().y()));
    monitor->checkLeave();
    EXPECT_TRUE(monitor->current());
    EXPECT_TRUE(buttonShown());

    // Out for longer than 0.18 s: it fades and the target is dropped.
    desktop->t += 181ms;
    monitor->checkLeave();
    EXPECT_FALSE(monitor->current());
    EXPECT_TRUE(monitor->panel().hiding());
    ASSERT_TRUE(eventually([&] { return !buttonShown(); }));
}

TEST_F(HoverMonitorTest, TheButtonItselfCountsAsInside)
{
    // A failure's tip reaches far beyond a small target's leave zone.
    const QRectF small{500, 300, 200, 150};
    tree.hit = addImage(small);
    pointAtAX(small.center());
    monitor->lookup = [](const QString &) {
        return HoverMonitor::QueueState{DownloadStatus::failed, 0, u"下載失敗，請稍後再試一次。"_s, {}};
    };
    startTrusted();
    pass();
    ASSERT_TRUE(monitor->current());
    monitor->tick();
    ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    tree.hit = -1;

    // On the tip, left of the target and outside its zone.
    const QRectF window = monitor->panel().frame();
    desktop->at = QPointF(window.left() + 5, window.center().y());
    ASSERT_FALSE(Coordinates::appKitRect(small).adjusted(-14, -14, 14, 14).contains(desktop->at));
    monitor->schedule();
    EXPECT_FALSE(monitor->inFlight()); // no hit test while on the button
    for (int i = 0; i < 3; ++i) {
        desktop->t += 200ms;
        monitor->checkLeave();
    }
    EXPECT_TRUE(monitor->current());
    EXPECT_TRUE(buttonShown());

    // Off the window as well: it goes.
    desktop->at.rx() -= 10;
    for (int i = 0; i < 2; ++i) {
        desktop->t += 200ms;
        monitor->checkLeave();
    }
    EXPECT_FALSE(monitor->current());
}

TEST_F(HoverMonitorTest, ANonBrowserInFrontHidesAtOnce)
{
    startTrusted();
    const std::optional<FrontApp> others[] = {
        FrontApp{777, std::nullopt, u"Gedit"_s},
        FrontApp{qint32(QCoreApplication::applicationPid()), chromeID, u"Us"_s},
        std::nullopt,
    };
    for (const auto &front : others) {
        desktop->front = FrontApp{chromePid, chromeID, u"Chromium"_s};
        pass();
        ASSERT_TRUE(monitor->current());
        desktop->front = front;
        monitor->schedule();
        EXPECT_FALSE(monitor->inFlight());
        EXPECT_FALSE(monitor->current());
        EXPECT_FALSE(buttonShown());
    }
}

TEST_F(HoverMonitorTest, TheAutomationQuestionIsNeverAsked)
{
    AppSettings settings(path(u"settings.conf"_s));
    settings.setAutomation(AutomationChoice::unknown);
    monitor->bind(&settings);
    // No page address anywhere and nothing under the pointer that gives a target.
    tree.focusedWindow.clear();
    tree.apps.insert(chromePid, tree.add(-1, Entry{u"AXApplication"_s}));
    tree.hit = tree.add(-1, Entry{u"AXGroup"_s});
    startTrusted();
    for (int i = 0; i < 3; ++i)
        pass();
    EXPECT_FALSE(monitor->current());
    EXPECT_EQ(automationAsks, 0);
}

TEST_F(HoverMonitorTest, RepeatedLogLinesAreRateLimited)
{
    startTrusted();
    tree.hit = -1;
    tree.hitError = AXError::apiDisabled;
    pass();
    pass();
    desktop->t += 29s;
    pass();
    const QString failed =
        u"AX element lookup failed in com.google.Chrome: error -25211 (-25211 = accessibility not allowed)"_s;
    EXPECT_EQ(logWith(u"AX element lookup failed"_s), QStringList{failed});
    desktop->t += 2s;
    pass();
    EXPECT_EQ(logWith(u"AX element lookup failed"_s), (QStringList{failed, failed}));

    // "No value" is the pointer over nothing: never logged.
    tree.hitError = AXError::noValue;
    desktop->t += 60s;
    pass();
    EXPECT_EQ(logWith(u"AX element lookup failed"_s).size(), 2);

    // A browser without an identifier of its own is named "?".
    desktop->front = FrontApp{chromePid, u"com.example.chromebased"_s, {}};
    tree.hitError = AXError::cannotComplete;
    pass();
    EXPECT_EQ(logWith(u"AX element lookup failed in com.example.chromebased"_s).size(), 1);

    // Trust lost while running: one line per 30 seconds, nothing else. The
    // answer is read at most once a second, so the loss shows a second later.
    desktop->trust = false;
    desktop->t += 1s;
    monitor->schedule();
    monitor->schedule();
    EXPECT_FALSE(monitor->inFlight());
    desktop->t += 31s;
    monitor->schedule();
    EXPECT_EQ(logWith(u"AX trusted: false (permission"_s),
              QStringList(2,
                          u"AX trusted: false (permission was revoked or invalidated by a rebuild; remove and "
                          u"re-add the app in Accessibility)"_s));
}

TEST_F(HoverMonitorTest, WebTreeRequestOncePerChromiumProcess)
{
    startTrusted();
    pass();
    pass();
    // A restarted browser (a new process id), not on the bus yet.
    desktop->front = FrontApp{chromePid + 1, chromeID, u"Chromium"_s};
    pass();
    pass();
    // Firefox is read through accessibility only: no request.
    desktop->front = FrontApp{chromePid + 2, u"org.mozilla.firefox"_s, u"Firefox"_s};
    pass();
    EXPECT_EQ(logWith(u"AX web tree request"_s),
              (QStringList{u"AX web tree request for com.google.Chrome: manual=0 enhanced=0"_s,
                           u"AX web tree request for com.google.Chrome: manual=-25204 enhanced=-25204"_s}));
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::firefox);
}

TEST_F(HoverMonitorTest, ClicksByModifierAndQueueState)
{
    // Apart from each other and from the photo, so each hit has one reading.
    const QRectF thumbFrame{600, 420, 320, 180};
    const QRectF playerFrame{100, 450, 480, 270};
    const int link = tree.add(body, Entry{u"AXLink"_s, watchURL, thumbFrame, u"Cat video"_s});
    const int thumb = tree.add(link, Entry{u"AXImage"_s, u"https://i.ytimg.com/vi/x/hq.jpg"_s, thumbFrame});
    const int player = tree.add(body, Entry{u"AXVideo"_s, {}, playerFrame});
    const int inner = tree.add(player, Entry{u"AXGroup"_s});
    std::optional<HoverMonitor::QueueState> state;
    monitor->lookup = [&](const QString &) { return state; };
    const auto done = HoverMonitor::QueueState{DownloadStatus::completed, 1, {}, u"/tmp/cat.mp4"_s};

    struct Case
    {
        const char *what;
        int hit;
        std::optional<HoverMonitor::QueueState> state;
        bool option, shift;
        std::optional<DownloadIntent> download; // intent of the download started
        bool reveal;
    } cases[] = {
        {"plain click", thumb, std::nullopt, false, false, DownloadIntent::video, false},
        {"shift on a video page link: its cover", thumb, std::nullopt, false, true, DownloadIntent::image, false},
        {"shift on a video of an ordinary page: the video", inner, std::nullopt, false, true, DownloadIntent::video,
         false},
        {"shift on an image: the image", photo, std::nullopt, false, true, DownloadIntent::image, false},
        {"finished: reveal", thumb, done, false, false, std::nullopt, true},
        {"finished with option: download again", thumb, done, true, false, DownloadIntent::video, false},
        {"finished without a file", thumb, HoverMonitor::QueueState{DownloadStatus::completed, 1, {}, {}}, false, false,
         DownloadIntent::video, false},
        {"failed: retry", thumb, HoverMonitor::QueueState{DownloadStatus::failed, 0, u"x"_s, {}}, false, false,
         DownloadIntent::video, false},
    };
    startTrusted();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tree.hit = c.hit;
        pointAtAX(c.hit == thumb ? thumbFrame.center() : c.hit == inner ? playerFrame.center() : photoFrame.center());
        pass();
        ASSERT_TRUE(monitor->current());
        state = c.state;
        clicked.clear();
        revealed.clear();
        // Through the button itself, with the modifiers on the mouse event.
        Qt::KeyboardModifiers mods;
        mods.setFlag(Qt::AltModifier, c.option);
        mods.setFlag(Qt::ShiftModifier, c.shift);
        TuftButtonView *b = monitor->panel().button();
        ASSERT_TRUE(eventually([&] { return b->isVisible(); }));
        QTest::mouseClick(b, Qt::LeftButton, mods, b->rect().center());
        EXPECT_EQ(revealed, c.reveal ? QStringList{u"/tmp/cat.mp4"_s} : QStringList());
        ASSERT_EQ(clicked.size(), c.download ? 1 : 0);
        if (c.download) {
            HoverTarget want = *monitor->current();
            want.intent = *c.download;
            EXPECT_EQ(clicked.first(), want);
        }
    }

    // Without a target a click does nothing.
    monitor->stop();
    clicked.clear();
    monitor->click(false, false);
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(HoverMonitorTest, TheTickFollowsTheQueue)
{
    std::optional<HoverMonitor::QueueState> state;
    QStringList asked;
    monitor->lookup = [&](const QString &url) {
        asked.append(url);
        return state;
    };
    startTrusted();
    pass();
    struct Case
    {
        std::optional<HoverMonitor::QueueState> state;
        HoverButtonModel model;
    } cases[] = {
        {HoverMonitor::QueueState{DownloadStatus::queued, 0, {}, {}}, {HoverButtonPhase::running, 0, {}}},
        {HoverMonitor::QueueState{DownloadStatus::running, 0.5, {}, {}}, {HoverButtonPhase::running, 0.5, {}}},
        {HoverMonitor::QueueState{DownloadStatus::failed, 0.2, u"壞了"_s, {}},
         {HoverButtonPhase::failed, 0.2, u"壞了"_s}},
        {HoverMonitor::QueueState{DownloadStatus::cancelled, 0.3, {}, {}}, {HoverButtonPhase::idle, 0.3, {}}},
        {std::nullopt, {}},
    };
    for (const auto &c : cases) {
        state = c.state;
        monitor->tick();
        ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
        EXPECT_EQ(monitor->panel().button()->model, c.model);
    }
    EXPECT_EQ(asked.first(), photoURL);
    monitor->lookup = nullptr;
    state = HoverMonitor::QueueState{DownloadStatus::running, 0.5, {}, {}};
    monitor->tick();
    EXPECT_EQ(monitor->panel().button()->model, HoverButtonModel{});
}

TEST_F(HoverMonitorTest, CurrentPageAddressFromAnotherThread)
{
    std::optional<QString> answer;
    CookieBrowsers::setLastUsed(CookieBrowser::none);
    std::thread([&] { answer = monitor->currentPageURL(); }).join();
    EXPECT_EQ(answer, pageURL);
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::chrome);

    desktop->front = FrontApp{777, std::nullopt, u"Gedit"_s};
    std::thread([&] { answer = monitor->currentPageURL(); }).join();
    EXPECT_EQ(answer, std::nullopt);
}

TEST_F(HoverMonitorTest, ARestingPointerIsAskedAboutOnceASecond)
{
    startTrusted();
    const auto tickAndWait = [&] {
        monitor->tick();
        ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    };
    tickAndWait();
    ASSERT_EQ(monitor->current(), photoTarget);
    EXPECT_EQ(tree.hitTests, 1);

    // Nothing moved: the ticks within the second ask the browser nothing.
    for (int i = 0; i < 4; ++i) {
        desktop->t += 200ms;
        tickAndWait();
    }
    EXPECT_EQ(tree.hitTests, 1);
    EXPECT_EQ(monitor->current(), photoTarget);

    // The page scrolled under the resting pointer: once the answer is a
    // second old, the button follows.
    const QRectF scrolled = photoFrame.translated(0, -60);
    tree.hit = addImage(scrolled);
    desktop->t += 200ms;
    tickAndWait();
    EXPECT_EQ(tree.hitTests, 2);
    EXPECT_EQ(monitor->current()->frameAX, scrolled);
    EXPECT_EQ(monitor->panel().anchor(),
              Coordinates::appKitRect(QRectF(scrolled.right() - 10 - 36, scrolled.top() + 10, 36, 36)));

    // A moved pointer, another window in front, and pointer motion itself
    // ask at once.
    pointAtAX(scrolled.center() + QPointF(1, 0));
    tickAndWait();
    EXPECT_EQ(tree.hitTests, 3);
    desktop->front->window = 77;
    tickAndWait();
    EXPECT_EQ(tree.hitTests, 4);
    monitor->schedule();
    ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    EXPECT_EQ(tree.hitTests, 5);
    tickAndWait();
    EXPECT_EQ(tree.hitTests, 5);
}

TEST_F(HoverMonitorTest, ARestingPointerIsFirstCheckedOnTheElementUnderIt)
{
    startTrusted();
    const auto second = [&] {
        desktop->t += 1s;
        monitor->tick();
        ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    };
    second();
    ASSERT_EQ(monitor->current(), photoTarget);
    const int reads = tree.nodeReads;
    const int hits = tree.hitTests;

    // The same element with the same record: one hit test and its record,
    // no classification.
    second();
    EXPECT_EQ(tree.hitTests, hits + 1);
    EXPECT_EQ(tree.nodeReads, reads + 1);
    EXPECT_EQ(monitor->current(), photoTarget);

    // The element changed in place: classified again, the button follows.
    const QString swapped = u"https://news.example.org/next.jpg"_s;
    tree.entryOf(photo).url = swapped;
    second();
    EXPECT_EQ(tree.hitTests, hits + 2);
    ASSERT_TRUE(monitor->current());
    EXPECT_EQ(monitor->current()->sourceURL, swapped);

    // So did it when it moved (a scrolled page).
    tree.entryOf(photo).extents = photoFrame.translated(0, -40);
    second();
    ASSERT_TRUE(monitor->current());
    EXPECT_EQ(monitor->current()->frameAX, photoFrame.translated(0, -40));

    // Nothing changes: a full classification at least every five seconds.
    int classified = 0;
    for (int i = 0; i < 10; ++i) {
        const int before = tree.nodeReads;
        second();
        if (tree.nodeReads > before + 1)
            ++classified;
    }
    EXPECT_EQ(classified, 2);
    EXPECT_EQ(monitor->current()->sourceURL, swapped);
}

TEST_F(HoverMonitorTest, TrustIsAskedAtMostOnceASecond)
{
    startTrusted();
    const int atStart = desktop->trustAsks;
    EXPECT_EQ(atStart, 1);
    for (int i = 0; i < 4; ++i) {
        desktop->t += 200ms;
        pass();
    }
    EXPECT_EQ(desktop->trustAsks, atStart);
    desktop->t += 200ms;
    pass();
    EXPECT_EQ(desktop->trustAsks, atStart + 1);

    // Starting again asks afresh, whatever the last answer's age.
    monitor->stop();
    monitor->start();
    EXPECT_EQ(desktop->trustAsks, atStart + 2);
}

TEST_F(HoverMonitorTest, ANewTargetShowsItsOwnStateAtOnce)
{
    const QRectF otherFrame{600, 420, 320, 200};
    const QString otherURL = u"https://news.example.org/other.jpg"_s;
    const int other = addImage(otherFrame, otherURL);
    const QString refused = u"這個網址不能下載。"_s;
    monitor->lookup = [&](const QString &url) -> std::optional<HoverMonitor::QueueState> {
        if (url == photoURL)
            return HoverMonitor::QueueState{DownloadStatus::failed, 0, refused, {}};
        return std::nullopt;
    };
    startTrusted();
    HoverButtonPanel &panel = monitor->panel();
    pass();
    EXPECT_EQ(panel.button()->model, (HoverButtonModel{HoverButtonPhase::failed, 0, refused}));
    EXPECT_TRUE(panel.tip()->isVisible());
    EXPECT_EQ(panel.tip()->label->text(), refused);

    // Another target with nothing queued: idle before any tick, the failure's
    // tip gone with it.
    tree.hit = other;
    pointAtAX(otherFrame.center());
    pass();
    ASSERT_EQ(monitor->current()->sourceURL, otherURL);
    EXPECT_EQ(panel.button()->model, HoverButtonModel{});
    EXPECT_FALSE(panel.tip()->isVisible());
    EXPECT_EQ(panel.tip()->label->text(), Copy::tipDownload);
}

TEST_F(HoverMonitorTest, AMovingPointerIsAskedAboutOncePerGapAndWhereItStops)
{
    const QRectF otherFrame{600, 420, 320, 200};
    const QString otherURL = u"https://news.example.org/other.jpg"_s;
    const int other = addImage(otherFrame, otherURL);
    const auto onOther = [&] { return monitor->current() && monitor->current()->sourceURL == otherURL; };
    startTrusted();

    // The first motion asks at once.
    desktop->motion();
    EXPECT_TRUE(monitor->inFlight());
    ASSERT_TRUE(eventually([&] { return !monitor->inFlight(); }));
    ASSERT_EQ(monitor->current(), photoTarget);
    EXPECT_EQ(tree.hitTests, 1);

    // Motion within the gap asks nothing yet, nor does the tick meanwhile;
    // the pointer comes to rest on the other image.
    tree.hit = -1;
    for (int i = 1; i <= 5; ++i) {
        desktop->t += 10ms;
        pointAtAX(photoFrame.center() + QPointF(60 * i, 40 * i));
        desktop->motion();
    }
    tree.hit = other;
    pointAtAX(otherFrame.center());
    desktop->motion();
    monitor->tick();
    EXPECT_FALSE(monitor->inFlight());
    EXPECT_TRUE(monitor->motionDue());
    EXPECT_EQ(tree.hitTests, 1);
    // Once the gap is up, where it rests is asked about, once.
    ASSERT_TRUE(eventually(onOther));
    EXPECT_EQ(tree.hitTests, 2);
    EXPECT_FALSE(monitor->motionDue());

    // Motion during a hit test: one more after it, where the pointer is by
    // then. The first answer is held until the pointer has moved on.
    std::promise<void> entered, release;
    std::future<void> answered = entered.get_future();
    std::shared_future<void> released = release.get_future().share();
    bool holding = true; // the worker's own
    tree.afterHitTest = [&] {
        if (!std::exchange(holding, false))
            return;
        entered.set_value();
        released.wait();
    };
    desktop->t += 1s;
    tree.hit = photo;
    pointAtAX(photoFrame.center());
    desktop->motion();
    ASSERT_TRUE(monitor->inFlight());
    answered.wait();
    tree.hit = other;
    pointAtAX(otherFrame.center() + QPointF(5, 5));
    desktop->motion();
    EXPECT_TRUE(monitor->motionDue());
    release.set_value();
    ASSERT_TRUE(eventually([&] { return onOther() && !monitor->inFlight() && !monitor->motionDue(); }));
    EXPECT_EQ(tree.hitTests, 4);
    tree.afterHitTest = {};

    // Stopping forgets motion that waits for its turn.
    desktop->motion();
    EXPECT_TRUE(monitor->motionDue());
    monitor->stop();
    EXPECT_FALSE(monitor->motionDue());
}

// The whole hover loop against a real Chromium on a private X server and
// accessibility bus: the pointer, moved through XTest, rests on the fixture's
// video thumbnail; the button appears at its top-right corner above the
// browser, and a click on it hands the target over.

#include "BrowserSession.h"
#include "BrowserTree.h"
#include "test_hover_input.h"
#include "test_hover_wait.h"

#include "hover/HoverButtonPanel.h"
#include "hover/HoverMonitor.h"
#include "hover/HoverPanel.h"
#include "hover/TuftButtonView.h"
#include "hover/X11Connection.h"
#include "hover/X11HoverPlatform.h"
#include "settings/AppPaths.h"
#include "settings/Theme.h"

#include <QApplication>
#include <QFile>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QTemporaryDir> home;
std::unique_ptr<BrowserSession> session;
std::unique_ptr<QApplication> app;

std::optional<QRectF> frameOf(const QString &id) { return session->frameOf(id); }

QStringList logLines()
{
    QFile f(AppPaths::logFile());
    QStringList lines;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.append(QString::fromUtf8(line).section(u' ', 1));
    return lines;
}

class HoverEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!BrowserSession::installed(BrowserSession::Browser::chromium))
            return;
        home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->path()));
        session = std::make_unique<BrowserSession>(BrowserSession::Browser::chromium);
        static int argc = 1;
        static char name[] = "test_hover_end_to_end";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite()
    {
        app.reset();
        session.reset();
        home.reset();
    }
    void SetUp() override
    {
        if (!session)
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(session->ok) << session->error.toStdString();
        x = X11Connection::shared();
        ASSERT_TRUE(x);
        ASSERT_TRUE(BrowserSession::waitFor([&] { return activateWindowOf(*x, session->browserPid); }, 20000));
    }

    std::shared_ptr<X11Connection> x;
};

} // namespace

TEST_F(HoverEndToEnd, PointerOnAThumbnailThenAClickOnTheButton)
{
    const auto thumb = frameOf(u"thumb"_s);
    ASSERT_TRUE(thumb);
    const HoverTarget expected{DownloadIntent::video, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s,
                               session->origin + u"/hover/thumb.png"_s, *thumb, u"Cat video thumbnail"_s};

    HoverMonitor monitor(std::make_shared<X11HoverPlatform>(), AXHelper::shared());
    QList<HoverTarget> clicked;
    QObject::connect(&monitor, &HoverMonitor::targetClicked, &monitor,
                     [&](const HoverTarget &t) { clicked.append(t); });
    monitor.lookup = [](const QString &) { return std::optional<HoverMonitor::QueueState>(); };
    monitor.start();
    ASSERT_TRUE(monitor.enabled());

    // The pointer comes to rest on the thumbnail; the first hit tests after
    // the browser starts may see only its window.
    fakeMotion(*x, int(thumb->center().x()), int(thumb->center().y()));
    ASSERT_TRUE(eventually([&] { return monitor.current() == expected; }, 20000))
        << (monitor.current() ? monitor.current()->sourceURL.toStdString() : "no target");

    // The disc lies 10 points inside the thumbnail's top-right corner. The
    // browser's frames are device pixels, Qt's windows device-independent
    // ones: with Qt scaled (QT_SCALE_FACTOR), the thumbnail's corner divided
    // by the scale is where the disc goes, within the rounding of a pixel.
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    const int slack = scale == 1 ? 0 : 1;
    TuftButtonView *button = monitor.panel().button();
    const auto discOnScreen = [&] {
        return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).adjusted(12, 12, -12, -12);
    };
    const QRect want(int(thumb->right() / scale) - 10 - 36, int(thumb->top() / scale) + 10, 36, 36);
    const auto discAtWant = [&] {
        const QRect disc = discOnScreen();
        return disc.size() == want.size() && qAbs(disc.x() - want.x()) <= slack && qAbs(disc.y() - want.y()) <= slack;
    };
    ASSERT_TRUE(eventually([&] { return monitor.panel().panel()->isVisible() && discAtWant(); }))
        << "disc at " << discOnScreen().x() << "," << discOnScreen().y() << ", wanted " << want.x() << "," << want.y()
        << " (scale " << scale << ")";

    // And it is on screen above the browser.
    ASSERT_TRUE(eventually([&] { return monitor.panel().panel()->windowOpacity() == 1.0; }));
    const QRect disc = discOnScreen();
    const QColor idle = QColor::fromRgbF(float(Theme::nsIdle.r), float(Theme::nsIdle.g), float(Theme::nsIdle.b));
    const auto seenIn = [](const QImage &shot) {
        return shot.pixelColor(int(9 * shot.width() / 36), int(21 * shot.height() / 36));
    };
    const auto idleDrawn = [&](const QImage &shot) {
        const QColor seen = seenIn(shot);
        return qAbs(seen.green() - idle.green()) + qAbs(seen.red() - idle.red()) <= 20;
    };
    const QImage shot = screenOnceDrawn(QRect(disc.topLeft(), QSize(36, 36)), idleDrawn);
    const QColor seen = seenIn(shot);
    EXPECT_LE(qAbs(seen.green() - idle.green()) + qAbs(seen.red() - idle.red()), 20) << seen.name().toStdString();

    // A click on the disc, as the user makes it: the pointer moves in device pixels.
    fakeMotion(*x, int(disc.center().x() * scale), int(disc.center().y() * scale));
    ASSERT_TRUE(eventually([&] { return button->hovering; }));
    fakeButton(*x, true);
    fakeButton(*x, false);
    ASSERT_TRUE(eventually([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked, QList<HoverTarget>{expected});
    EXPECT_TRUE(monitor.panel().panel()->isVisible());

    // Off the browser's window the button goes.
    fakeMotion(*x, 1260, 795);
    ASSERT_TRUE(eventually([&] { return !monitor.current() && !monitor.panel().panel()->isVisible(); }))
        << (monitor.current() ? monitor.current()->sourceURL.toStdString() : "no target") << " "
        << monitor.panel().panel()->isVisible();

    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(u"AX trusted: true (hover start)"_s)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(u"AX web tree request for org.chromium.Chromium: manual=0 enhanced=0"_s));
    EXPECT_TRUE(log.contains(u"hover target: video https://www.youtube.com/watch?v=dQw4w9WgXcQ frame=320x180 "
                             u"title=Cat video thumbnail"_s));
    monitor.stop();
}

TEST_F(HoverEndToEnd, AMovingPointerIsFollowedToWhereItStops)
{
    const auto thumb = frameOf(u"thumb"_s);
    const auto photo = frameOf(u"photo"_s);
    ASSERT_TRUE(thumb && photo);
    HoverMonitor monitor(std::make_shared<X11HoverPlatform>(), AXHelper::shared());
    monitor.lookup = [](const QString &) { return std::optional<HoverMonitor::QueueState>(); };
    monitor.start();
    ASSERT_TRUE(monitor.enabled());
    const auto shownOver = [&](const QPointF &p) {
        return monitor.current() && monitor.current()->frameAX.contains(p) && monitor.panel().panel()->isVisible();
    };
    fakeMotion(*x, int(thumb->center().x()), int(thumb->center().y()));
    ASSERT_TRUE(eventually([&] { return shownOver(thumb->center()); }, 20000));

    // A sweep to the photo as fast as the X server takes it, far more motion
    // than is asked about: where it stops is asked about all the same.
    const QPointF from = thumb->center();
    const QPointF to = photo->center();
    for (int i = 1; i <= 60; ++i) {
        const QPointF p = from + (to - from) * (i / 60.0);
        fakeMotion(*x, int(p.x()), int(p.y()));
        drainInput(*x);
    }
    ASSERT_TRUE(eventually([&] { return shownOver(to) && !monitor.motionDue(); }))
        << (monitor.current() ? monitor.current()->sourceURL.toStdString() : "no target");
    monitor.stop();
}

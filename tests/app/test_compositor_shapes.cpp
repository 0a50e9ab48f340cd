// The translucent windows on a real X server, with and without a compositing
// manager (xcompmgr): without one, whatever is transparent comes out black
// unless the window is cut to its shape or drawn opaque. Checked on the
// screen as a person sees it, over a white backdrop.
#include "test_views_harness.h"

#include "hover/test_hover_wait.h"

#include "hover/HoverButtonModel.h"
#include "hover/HoverButtonPanel.h"
#include "hover/HoverPanel.h"
#include "hover/TipView.h"
#include "hover/TuftButtonView.h"
#include "hover/X11Compositor.h"

#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

bool isBlack(const QColor &c) { return c.red() + c.green() + c.blue() < 60; }

// Something of a window's own, neither the white backdrop nor the black of an undrawn translucent window.
bool drawnOver(const QColor &c) { return c != QColor(Qt::white) && !isBlack(c); }

class CompositorShapes : public ViewsTest
{
public:
    void SetUp() override
    {
        ViewsTest::SetUp();
        backdrop = std::make_unique<QWidget>();
        backdrop->setAutoFillBackground(true);
        QPalette white = backdrop->palette();
        white.setColor(QPalette::Window, Qt::white);
        backdrop->setPalette(white);
        backdrop->setWindowFlags(Qt::FramelessWindowHint);
        backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(backdrop.get()));
        button = std::make_unique<HoverButtonPanel>([] { return QPointF(-100, -100); });
    }

    void TearDown() override
    {
        button.reset();
        backdrop.reset();
        if (compositor.state() != QProcess::NotRunning) {
            compositor.kill();
            compositor.waitForFinished();
        }
        ViewsTest::TearDown();
    }

    void startCompositor()
    {
        compositor.start(u"xcompmgr"_s, {});
        ASSERT_TRUE(compositor.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([] { return X11Compositor::running(); }, 10000))
            << "xcompmgr never took the screen";
        // It takes the selection before it paints: until then a translucent
        // window's clear pixels still come out black. A clear probe shows when
        // the screen is composited.
        QWidget probe;
        probe.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        probe.setAttribute(Qt::WA_TranslucentBackground);
        probe.setGeometry(0, 0, 16, 16);
        probe.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
        const QImage seen = screenOnceDrawn(
            QRect(0, 0, 16, 16), [](const QImage &shot) { return shot.pixelColor(8, 8) == QColor(Qt::white); });
        ASSERT_EQ(seen.pixelColor(8, 8), QColor(Qt::white)) << "xcompmgr never composited the screen";
    }

    void stopCompositor()
    {
        compositor.kill();
        compositor.waitForFinished();
        ASSERT_TRUE(QTest::qWaitFor([] { return !X11Compositor::running(); }, 10000));
    }

    // The dropdown under an icon at the top right and the button with its tip
    // (a failure's message shows it), both drawn; the screen as shot then.
    QImage showBoth(const QString &pngName)
    {
        // The backdrop drawn afresh first, so that nothing left on the screen
        // from an earlier show passes for these windows.
        backdrop->repaint();
        QGuiApplication::sync();
        showPanel();
        HoverButtonModel failed;
        failed.phase = HoverButtonPhase::failed;
        failed.message = u"找不到可下載的影片"_s;
        button->apply(failed);
        button->present(QRectF(100, 420, 400, 300));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(button->panel()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->panel()->windowOpacity() == 1.0; }, 10000));
        // Both on the screen as drawn: the card's edge and the disc.
        const QRect card = panel->cardGeometry();
        const QPoint cardEdge(card.left() + 3, card.center().y());
        const QPoint disc = button->button()->mapToGlobal(button->button()->disc().center().toPoint());
        const QImage shot = screenOnceDrawn(QGuiApplication::primaryScreen()->geometry(), [&](const QImage &screen) {
            return drawnOver(screen.pixelColor(cardEdge)) && drawnOver(screen.pixelColor(disc + QPoint(-10, 0)));
        });
        QDir().mkpath(u"views-png"_s);
        shot.save(u"views-png/"_s + pngName);
        return shot;
    }

    std::unique_ptr<QWidget> backdrop;
    std::unique_ptr<HoverButtonPanel> button;
    QProcess compositor;
};

} // namespace

TEST_F(CompositorShapes, WithoutACompositorTheWindowsAreCutToTheirShapes)
{
    ASSERT_FALSE(X11Compositor::running());
    const QImage shot = showBoth(u"no-compositor.png"_s);
    EXPECT_TRUE(panel->isOpaque());

    // The dropdown: no black frame; its corners are cut round, its card filled.
    const QRect window = panel->window()->geometry();
    EXPECT_EQ(panel->cardGeometry(), window) << "no shadow frame around the card";
    EXPECT_EQ(shot.pixelColor(window.topLeft() + QPoint(1, 1)), QColor(Qt::white)) << "the corner is cut away";
    EXPECT_EQ(shot.pixelColor(window.bottomRight() - QPoint(1, 1)), QColor(Qt::white));
    EXPECT_FALSE(isBlack(shot.pixelColor(window.left() + 3, window.center().y()))) << "the card's edge is drawn";
    EXPECT_FALSE(isBlack(shot.pixelColor(window.center())));
    EXPECT_EQ(shot.pixelColor(window.left() - 2, window.center().y()), QColor(Qt::white));

    // The button's window: outside the disc and the tip the backdrop shows through.
    const QRect floating = button->panel()->geometry();
    EXPECT_EQ(shot.pixelColor(floating.topRight() + QPoint(-1, 1)), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(floating.bottomLeft() + QPoint(1, -1)), QColor(Qt::white));
    const QPoint disc = button->button()->mapToGlobal(button->button()->disc().center().toPoint());
    const QColor fill = shot.pixelColor(disc + QPoint(0, -10));
    EXPECT_GT(fill.red(), 150) << "the failure's red disc";
    ASSERT_TRUE(button->tip()->isVisible());
    const QPoint tipEdge = button->tip()->mapToGlobal(QPoint(3, button->tip()->height() / 2));
    EXPECT_TRUE(isBlack(shot.pixelColor(tipEdge))) << "the tip is dark as drawn";
    const QPoint aboveTip = button->tip()->mapToGlobal(QPoint(button->tip()->width() / 2, -3));
    EXPECT_EQ(shot.pixelColor(aboveTip), QColor(Qt::white)) << "no black square around the tip";
}

TEST_F(CompositorShapes, WithACompositorTheyAreTranslucentAndTheDecisionFollowsIt)
{
    startCompositor();
    const QImage shot = showBoth(u"compositor.png"_s);
    EXPECT_FALSE(panel->isOpaque());
    const QRect window = panel->window()->geometry();
    EXPECT_EQ(panel->cardGeometry(), window.adjusted(14, 14, -14, -14));
    const QColor shadow = shot.pixelColor(window.topLeft() + QPoint(2, 2));
    EXPECT_GT(shadow.lightness(), 200) << "the shadow frame is a light shade over the backdrop";
    const QRect floating = button->panel()->geometry();
    EXPECT_GT(shot.pixelColor(floating.topRight() + QPoint(-1, 1)).lightness(), 200);
    EXPECT_TRUE(button->panel()->windowHandle()->mask().isEmpty()) << "not cut while composited";

    // The compositor goes away: the next show decides again.
    panel->hide();
    button->hideImmediately();
    stopCompositor();
    const QImage after = showBoth(u"compositor-stopped.png"_s);
    EXPECT_TRUE(panel->isOpaque());
    EXPECT_EQ(after.pixelColor(panel->window()->geometry().topLeft() + QPoint(1, 1)), QColor(Qt::white));
    EXPECT_FALSE(button->panel()->windowHandle()->mask().isEmpty());
}

// A compositor that starts after the windows were made: they are made again
// with an alpha channel, and the shadow and the button's surroundings are no
// black frame.
TEST_F(CompositorShapes, WindowsMadeWithoutACompositorAreMadeAgainWhenOneStarts)
{
    ASSERT_FALSE(X11Compositor::running());
    showBoth(u"made-without-compositor.png"_s);
    EXPECT_TRUE(panel->isOpaque());
    panel->hide();
    button->hideImmediately();

    startCompositor();
    const QImage shot = showBoth(u"compositor-started-later.png"_s);
    EXPECT_FALSE(panel->isOpaque());
    EXPECT_EQ(X11Compositor::depth(panel->window()), 32) << "the dropdown has its alpha channel";
    EXPECT_EQ(X11Compositor::depth(button->panel()->windowHandle()), 32) << "so has the floating button";
    const QRect window = panel->window()->geometry();
    EXPECT_EQ(panel->cardGeometry(), window.adjusted(14, 14, -14, -14));
    EXPECT_GT(shot.pixelColor(window.topLeft() + QPoint(2, 2)).lightness(), 200) << "no black frame";
    EXPECT_GT(shot.pixelColor(window.left() + 2, window.center().y()).lightness(), 200);
    const QRect floating = button->panel()->geometry();
    EXPECT_GT(shot.pixelColor(floating.topRight() + QPoint(-1, 1)).lightness(), 200);
    EXPECT_TRUE(button->panel()->windowHandle()->mask().isEmpty()) << "not cut while composited";
    // The view kept what it showed: made again, not built again.
    EXPECT_NE(panel->dropdownView(), nullptr);
}

// The floating button on a real X server: where it lands over a target, how
// each phase is drawn, the tip, the fades and what a click reports.

#include "hover/Coordinates.h"
#include "hover/HoverButtonPanel.h"
#include "hover/HoverPanel.h"
#include "hover/TipView.h"
#include "hover/TuftButtonView.h"
#include "settings/Copy.h"
#include "settings/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "test_hover_wait.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Made on first use and deleted when the tests are over, while Qt is still
// whole: a widget that Qt made for itself during the tests (pointer moves over
// a button that moved) cannot be destroyed from the exit handlers, once Qt's
// own thread storage is gone.
QApplication *instance = nullptr;

QApplication &app()
{
    static int argc = 1;
    static char name[] = "test_hover_button";
    static char *argv[] = {name, nullptr};
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}

class AppLifetime : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete instance;
        instance = nullptr;
    }
};
const auto *const appLifetime = ::testing::AddGlobalTestEnvironment(new AppLifetime);

QColor colour(const Theme::Rgba &c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)); }

// Colours match when every component is within a few steps (antialiasing, rounding).
bool near(const QColor &a, const QColor &b, int slack = 6)
{
    return qAbs(a.red() - b.red()) <= slack && qAbs(a.green() - b.green()) <= slack
        && qAbs(a.blue() - b.blue()) <= slack;
}

std::string text(const QColor &c) { return c.name().toStdString(); }

// Grabs are written out for a look, four times enlarged on grey, when
// VANDREL_TEST_PNG_DIR names a folder.
QImage grab(QWidget *w, const QString &name)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QByteArray dir = qgetenv("VANDREL_TEST_PNG_DIR");
    if (!dir.isEmpty()) {
        QImage view(image.size() * 4, QImage::Format_RGB32);
        view.fill(QColor(150, 150, 150));
        QPainter(&view).drawImage(view.rect(), image);
        view.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + u".png"_s));
    }
    return image;
}

class HoverButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        panel = std::make_unique<HoverButtonPanel>([this] { return pointer; });
        QObject::connect(panel.get(), &HoverButtonPanel::clicked, panel.get(), [this](bool option, bool shift) {
            clicks.append({option, shift});
        });
    }
    void TearDown() override { panel.reset(); }

    // The disc in Qt's global coordinates.
    QRect discOnScreen() const
    {
        TuftButtonView *b = panel->button();
        return QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).adjusted(12, 12, -12, -12);
    }

    std::unique_ptr<HoverButtonPanel> panel;
    QPointF pointer{-1000, -1000};
    QList<std::pair<bool, bool>> clicks;
};

} // namespace

TEST_F(HoverButton, SitsInsideTheTargetsTopRightCorner)
{
    ASSERT_EQ(Coordinates::primaryTop(), QGuiApplication::primaryScreen()->geometry().height());
    struct Case
    {
        QRectF target;
        QRect disc;
    } cases[] = {
        // 10 points in from the top and right edges.
        {{100, 100, 640, 360}, {100 + 640 - 10 - 36, 100 + 10, 36, 36}},
        // Too small: 2 points inside the left and bottom edges, reaching out at the top and right.
        {{200, 300, 30, 30}, {202, 300 + 30 - 2 - 36, 36, 36}},
    };
    for (const auto &c : cases) {
        panel->present(c.target);
        ASSERT_TRUE(eventually([&] { return panel->panel()->isVisible(); }));
        ASSERT_TRUE(eventually([&] { return discOnScreen() == c.disc; }));
        EXPECT_EQ(panel->anchor(), Coordinates::appKitRect(QRectF(c.disc)));
        EXPECT_FALSE(panel->tip()->isVisible());
    }

    // On the screen itself the disc shows once the fade-in is over.
    ASSERT_TRUE(eventually([&] { return panel->panel()->windowOpacity() == 1.0; }));
    const QRect disc = discOnScreen();
    const QImage shot = screenOnceDrawn(
        disc, [](const QImage &on) { return near(on.pixelColor(9, 21), colour(Theme::nsIdle), 10); });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(near(shot.pixelColor(9, 21), colour(Theme::nsIdle), 10)) << text(shot.pixelColor(9, 21));
}

TEST_F(HoverButton, EachPhaseIsDrawn)
{
    panel->present({100, 100, 640, 360});
    TuftButtonView *b = panel->button();
    ASSERT_EQ(b->size(), QSize(60, 60));

    // (21, 33) lies on the disc clear of every mark; the others on a mark.
    const QPoint plain(21, 33);
    const QColor white(Qt::white);
    struct Case
    {
        const char *name;
        HoverButtonModel model;
        QColor disc;
        QList<QPoint> whitePixels;
    } cases[] = {
        {"idle", {HoverButtonPhase::idle, 0, {}}, colour(Theme::nsIdle), {{30, 26}, {30, 36}}},
        {"done", {HoverButtonPhase::done, 0, {}}, colour(Theme::nsDone), {{28, 34}}},
        {"failed", {HoverButtonPhase::failed, 0, u"x"_s}, colour(Theme::nsError), {{30, 27}}},
        // The arc starts straight up and runs clockwise: 3 o'clock is past at 45 %.
        {"running", {HoverButtonPhase::running, 0.456, {}}, colour(Theme::nsIdle), {{30, 16}, {44, 30}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel->apply(c.model);
        const QImage image = grab(b, QString::fromLatin1(c.name));
        EXPECT_TRUE(near(image.pixelColor(plain), c.disc)) << text(image.pixelColor(plain));
        for (const QPoint &p : c.whitePixels)
            EXPECT_TRUE(near(image.pixelColor(p), white, 40))
                << p.x() << "," << p.y() << " " << text(image.pixelColor(p));
        // Outside the disc the view is clear but for the shadow.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    }

    // Before any progress: a quarter arc, so 3 o'clock is lit and 9 o'clock only dimly.
    panel->apply({HoverButtonPhase::running, 0, {}});
    const QImage start = grab(b, u"running-0"_s);
    EXPECT_TRUE(near(start.pixelColor(44, 30), white, 40)) << text(start.pixelColor(44, 30));
    EXPECT_FALSE(near(start.pixelColor(16, 30), white, 40)) << text(start.pixelColor(16, 30));
    // Finished but still running: the arc stops short of the top.
    panel->apply({HoverButtonPhase::running, 1.0, {}});
    const QImage full = grab(b, u"running-100"_s);
    EXPECT_TRUE(near(full.pixelColor(16, 30), white, 40)) << text(full.pixelColor(16, 30));
}

TEST_F(HoverButton, HoverGrowsTheDiscAndShowsTheTip)
{
    panel->present({100, 100, 640, 360});
    TuftButtonView *b = panel->button();
    ASSERT_TRUE(eventually([&] { return b->isVisible(); }));
    QTest::mouseMove(b, QPoint(30, 30));
    ASSERT_TRUE(eventually([&] { return b->hovering; }));
    EXPECT_TRUE(panel->tip()->isVisible());
    EXPECT_EQ(panel->tip()->label->text(), Copy::tipDownload);
    const QImage image = grab(panel->button(), u"idle-hover"_s);
    // 19 points from the centre: outside the plain disc, inside the grown one.
    EXPECT_TRUE(near(image.pixelColor(30, 11), colour(Theme::nsHover))) << text(image.pixelColor(30, 11));
    EXPECT_TRUE(near(image.pixelColor(21, 33), colour(Theme::nsHover))) << text(image.pixelColor(21, 33));
    // The disc stays on its anchor while the window widens to the left for the tip.
    EXPECT_EQ(discOnScreen().topLeft(), QPoint(100 + 640 - 46, 110));
    const QRect tip(panel->tip()->mapToGlobal(QPoint(0, 0)), panel->tip()->size());
    EXPECT_EQ(tip.right() + 1 + HoverButtonPanel::gap, discOnScreen().left());
    EXPECT_LE(qAbs(tip.center().y() - discOnScreen().center().y()), 1);

    QTest::mouseMove(b, QPoint(2, 2)); // off the disc, still on the view
    ASSERT_TRUE(eventually([&] { return !b->hovering; }));
    EXPECT_FALSE(panel->tip()->isVisible());
}

TEST_F(HoverButton, FailureTipTextAndLimits)
{
    panel->present({100, 100, 640, 360});
    panel->apply({HoverButtonPhase::failed, 0, {}});
    EXPECT_TRUE(panel->tip()->isVisible());
    EXPECT_EQ(panel->tip()->label->text(), Copy::tipRetry);

    const QString sentence = u"這個網址的影片需要登入才能觀看，請到設定開啟瀏覽器登入狀態。"_s;
    panel->apply({HoverButtonPhase::failed, 0, sentence.repeated(6)});
    EXPECT_EQ(panel->tip()->label->text(), sentence.repeated(6));
    const QSize tip = panel->tip()->size();
    EXPECT_LE(tip.width(), 280);
    EXPECT_GE(tip.width(), 250);
    // The whole tip lies inside the window; the disc has not moved.
    EXPECT_TRUE(panel->content()->rect().contains(panel->tip()->geometry()));
    EXPECT_EQ(discOnScreen().topLeft(), QPoint(100 + 640 - 46, 110));
    grab(panel->panel(), u"failed-tip"_s);

    // Four lines at most: a longer text gives the same tip, two lines a lower one.
    panel->apply({HoverButtonPhase::failed, 0, sentence.repeated(12)});
    EXPECT_EQ(panel->tip()->size(), tip);
    panel->apply({HoverButtonPhase::failed, 0, sentence});
    EXPECT_LT(panel->tip()->height(), tip.height() - 20);

    // A word too long for a line is broken within the widest tip.
    panel->apply({HoverButtonPhase::failed, 0, u"https://"_s + QString(80, u'x')});
    EXPECT_LE(panel->tip()->width(), 280);

    // A short text gives a narrow tip.
    panel->apply({HoverButtonPhase::failed, 0, u"失敗"_s});
    EXPECT_LT(panel->tip()->width(), 100);
}

TEST_F(HoverButton, TheTipAlwaysSaysWhatTheDiscShows)
{
    const QString refused = u"這個網址不能下載。"_s;
    TuftButtonView *b = panel->button();
    const auto hover = [&](bool inside) {
        QTest::mouseMove(b, inside ? QPoint(30, 30) : QPoint(2, 2));
        return eventually([&] { return b->hovering == inside; });
    };
    using P = HoverButtonPhase;
    struct Case
    {
        const char *what;
        HoverButtonModel from;
        bool hovering;
        bool otherTarget; // the button moves to another target before the new state
        HoverButtonModel to;
        QString tip;
        bool tipShown;
    } cases[] = {
        {"idle to running, hovering", {P::idle, 0, {}}, true, false, {P::running, 0, {}}, Copy::tipRunning, true},
        {"running to failed", {P::running, 0.4, {}}, false, false, {P::failed, 0.4, refused}, refused, true},
        {"failed to idle on another target", {P::failed, 0, refused}, false, true, {}, Copy::tipDownload, false},
        {"done to idle, hovering", {P::done, 1, {}}, true, false, {}, Copy::tipDownload, true},
        {"done to running, hovering", {P::done, 1, {}}, true, false, {P::running, 0, {}}, Copy::tipRunning, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel->present({100, 100, 640, 360});
        ASSERT_TRUE(eventually([&] { return b->isVisible(); }));
        ASSERT_TRUE(hover(c.hovering));
        panel->apply(c.from);
        if (c.otherTarget)
            panel->present({200, 500, 400, 200});
        panel->apply(c.to);
        EXPECT_EQ(b->model, c.to);
        EXPECT_EQ(panel->tip()->label->text(), c.tip);
        EXPECT_EQ(panel->tip()->isVisible(), c.tipShown);
        if (c.tipShown) {
            // Laid out for these words, not the previous ones.
            const QSizeF words = panel->tip()->measure();
            EXPECT_EQ(panel->tip()->width(), int(std::min(std::ceil(words.width()) + 20, 280.0)));
            EXPECT_EQ(panel->tip()->height(), int(std::ceil(words.height()) + 12));
        }
    }
}

TEST_F(HoverButton, FadesInAndOut)
{
    panel->present({100, 100, 640, 360});
    EXPECT_TRUE(panel->panel()->isVisible());
    EXPECT_LT(panel->panel()->windowOpacity(), 1.0);
    ASSERT_TRUE(eventually([&] { return panel->panel()->windowOpacity() == 1.0; }));

    panel->fadeOut();
    EXPECT_TRUE(panel->hiding());
    EXPECT_TRUE(panel->panel()->isVisible());
    ASSERT_TRUE(eventually([&] { return !panel->panel()->isVisible(); }));
    EXPECT_FALSE(panel->hiding());
    EXPECT_EQ(panel->panel()->windowOpacity(), 1.0);
    panel->fadeOut(); // hidden: nothing to fade
    EXPECT_FALSE(panel->hiding());

    // A present during the fade-out keeps the panel, at full opacity. Caught
    // with the opacity on its way down; a run too slow to see that tries again.
    bool midway = false;
    for (QDeadlineTimer deadline(30000); !midway && !deadline.hasExpired();) {
        panel->present({100, 100, 640, 360});
        ASSERT_TRUE(eventually([&] { return panel->panel()->windowOpacity() == 1.0; }));
        panel->fadeOut();
        eventually([&] { return !panel->hiding() || panel->panel()->windowOpacity() < 1.0; });
        midway = panel->hiding() && panel->panel()->isVisible() && panel->panel()->windowOpacity() < 1.0;
    }
    ASSERT_TRUE(midway) << "never saw the fade-out under way";
    panel->present({100, 100, 640, 360});
    EXPECT_FALSE(panel->hiding());
    EXPECT_EQ(panel->panel()->windowOpacity(), 1.0);
    // Nothing may happen: the stopped fade-out would have hidden the panel by now.
    QTest::qWait(300);
    EXPECT_TRUE(panel->panel()->isVisible());

    panel->hideImmediately();
    EXPECT_FALSE(panel->panel()->isVisible());
    EXPECT_EQ(panel->panel()->windowOpacity(), 1.0);
}

TEST_F(HoverButton, ClicksAndThePointerInside)
{
    panel->present({100, 100, 640, 360});
    TuftButtonView *b = panel->button();
    ASSERT_TRUE(eventually([&] { return b->isVisible(); }));
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseClick(b, Qt::LeftButton, Qt::AltModifier, QPoint(30, 30));
    QTest::mouseClick(b, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 30));
    // Outside the disc, and a press inside released outside: no click.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(58, 58));
    EXPECT_EQ(clicks, (QList<std::pair<bool, bool>>{{false, false}, {true, false}, {false, true}}));

    // The pointer test uses the window's whole frame, in the y-up space.
    pointer = panel->frame().center();
    EXPECT_TRUE(panel->isMouseInside());
    pointer = panel->frame().topLeft() - QPointF(1, 1);
    EXPECT_FALSE(panel->isMouseInside());
    pointer = panel->frame().center();
    panel->hideImmediately();
    EXPECT_FALSE(panel->isMouseInside());
}

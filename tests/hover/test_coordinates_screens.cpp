// The screen snapshot that lets the hit-test worker convert coordinates
// without touching QScreen off the GUI thread.
#include "hover/Coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <thread>

TEST(CoordinatesScreens, WorkerThreadsSeeThePrimaryScreen)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_coordinates_screens";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QRect primary = QGuiApplication::screens().first()->geometry();
    const qreal top = primary.y() + primary.height();

    // Before the GUI thread has read anything, and after.
    qreal early = -1;
    std::thread([&] { early = Coordinates::primaryTop(); }).join();
    EXPECT_EQ(early, top);
    EXPECT_EQ(Coordinates::primaryTop(), top);
    std::optional<QSizeF> size;
    qreal late = -1;
    std::thread([&] {
        late = Coordinates::primaryTop();
        size = Coordinates::primaryScreenSize();
    }).join();
    EXPECT_EQ(late, top);
    EXPECT_EQ(size, QSizeF(primary.size()));
    EXPECT_EQ(Coordinates::appKitRect(QRectF(100, 50, 300, 200)), QRectF(100, top - 250, 300, 200));
}

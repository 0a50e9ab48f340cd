// Coordinates on a screen that Qt scales by 2, as on a HiDPI display: the
// accessibility layer and the pointer speak device pixels, Qt's windows
// device-independent ones.
#include "hover/Coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <thread>

TEST(CoordinatesScaled, DevicePixelsAndQtPointsBothWays)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    int argc = 1;
    char name[] = "test_coordinates_scaled";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::screens().first();
    ASSERT_EQ(screen->devicePixelRatio(), 2);
    const QRect primary = screen->geometry();
    const qreal top = primary.y() + primary.height();

    // A frame from the browser, in device pixels, is half as large in Qt.
    const QRectF frame(200, 100, 640, 360);
    EXPECT_EQ(Coordinates::qtRect(frame), QRectF(100, 50, 320, 180));
    EXPECT_EQ(Coordinates::axRectFromQt(QRectF(100, 50, 320, 180)), frame);
    EXPECT_EQ(Coordinates::qtPoint(QPointF(300, 120)), QPointF(150, 60));
    EXPECT_EQ(Coordinates::axPointFromQt(QPointF(150, 60)), QPointF(300, 120));
    EXPECT_EQ(Coordinates::appKitRect(frame), QRectF(100, top - 230, 320, 180));
    EXPECT_EQ(Coordinates::axRect(Coordinates::appKitRect(frame)), frame);
    // The pointer from the X server, to the y-up space and back for the hit test.
    EXPECT_EQ(Coordinates::appKitPoint(QPointF(300, 120)), QPointF(150, top - 60));
    EXPECT_EQ(Coordinates::axPoint(QPointF(150, top - 60)), QPointF(300, 120));
    // Windows are placed in Qt's own coordinates: no scaling there.
    EXPECT_EQ(Coordinates::windowRect(QRectF(10, top - 70, 60, 60)), QRectF(10, 10, 60, 60));
    EXPECT_EQ(Coordinates::appKitPointFromQt(QPointF(10, 20)), QPointF(10, top - 20));
    // The screen test of the classifier compares device pixels with device pixels.
    EXPECT_EQ(Coordinates::primaryScreenSize(), QSizeF(primary.size()) * 2);

    // The hit-test worker sees the same.
    QPointF fromWorker;
    std::optional<QSizeF> sizeFromWorker;
    std::thread([&] {
        fromWorker = Coordinates::axPoint(QPointF(150, top - 60));
        sizeFromWorker = Coordinates::primaryScreenSize();
    }).join();
    EXPECT_EQ(fromWorker, QPointF(300, 120));
    EXPECT_EQ(sizeFromWorker, QSizeF(primary.size()) * 2);
}

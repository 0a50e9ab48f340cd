#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Three screen spaces meet in the hover logic. Accessibility coordinates are
// AT-SPI's screen coordinates: device pixels from the top-left of the X
// screen, y down (the X server's root-window pixels, as the pointer comes
// too). Qt places windows in device-independent pixels, its global
// coordinates; the two differ by each screen's device-pixel ratio. The
// placement arithmetic of the floating button and the leave test run in a
// y-up space over Qt's global coordinates, anchored at the primary screen's
// top edge (AppKit-style: y grows upwards); only the final placement of a Qt
// window converts back.
//
// The flips with an explicit top are their own inverse: the same formula maps
// y-up to y-down. Any thread: the screen list is read on the GUI thread and
// kept in a snapshot that other threads read.
namespace Coordinates {

// The primary screen's top edge in the y-up space: its top plus its height in
// Qt's global coordinates; 0 when there is no screen (or no GUI application).
qreal primaryTop();

// The size of the first screen in Qt's screen list, in accessibility
// coordinates (device pixels); absent when there is none.
std::optional<QSizeF> primaryScreenSize();

// Between accessibility coordinates and Qt's global coordinates, through the
// device-pixel ratio of the screen the point (a rectangle's centre) lies on.
// Without a screen they are equal.
QPointF qtPoint(const QPointF &fromAX);
QRectF qtRect(const QRectF &fromAX);
QPointF axPointFromQt(const QPointF &fromQt);
QRectF axRectFromQt(const QRectF &fromQt);

// The flips between Qt's global coordinates and the y-up space.
QRectF appKitRect(const QRectF &fromQt, qreal top);
QPointF axPoint(const QPointF &fromAppKit, qreal top);
// A rectangle of the y-up space in Qt's global coordinates, for placing a window.
QRectF windowRect(const QRectF &fromAppKit);
QPointF appKitPointFromQt(const QPointF &fromQt);

// Between accessibility coordinates and the y-up space, both ways.
QRectF appKitRect(const QRectF &fromAX);
QPointF axPoint(const QPointF &fromAppKit);
QPointF appKitPoint(const QPointF &fromAX);
QRectF axRect(const QRectF &fromAppKit);

} // namespace Coordinates

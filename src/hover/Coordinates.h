#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Two screen spaces meet in the hover logic. Accessibility coordinates are
// AT-SPI's screen coordinates: origin at the top-left of the X screen, y down;
// they equal Qt's global coordinates when the display is not scaled. The
// placement arithmetic of the floating button and the leave test run in a
// y-up space anchored at the primary screen's top edge (AppKit-style: y grows
// upwards); only the final placement of a Qt window converts back.
//
// The conversions are their own inverse: the same formula maps y-up to y-down.
// Any thread: the screen list is read on the GUI thread and kept in a
// snapshot that other threads read.
namespace Coordinates {

// The primary screen's top edge in the y-up space: its top plus its height in
// Qt's global coordinates; 0 when there is no screen (or no GUI application).
qreal primaryTop();

// The size of the first screen in Qt's screen list; absent when there is none.
std::optional<QSizeF> primaryScreenSize();

QRectF appKitRect(const QRectF &fromAX, qreal top);
QRectF appKitRect(const QRectF &fromAX);
QPointF axPoint(const QPointF &fromAppKit, qreal top);
QPointF axPoint(const QPointF &fromAppKit);

// The inverse directions, for the pointer (Qt/accessibility to y-up) and for
// placing a window computed in the y-up space.
QPointF appKitPoint(const QPointF &fromAX);
QRectF axRect(const QRectF &fromAppKit);

} // namespace Coordinates

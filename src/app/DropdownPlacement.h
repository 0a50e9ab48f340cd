#pragma once

#include <QRectF>

#include <optional>

// Where the dropdown opens: under the tray icon with the right edges aligned,
// pushed inside the screen's available area, or above the icon when there is
// no room below. The arithmetic runs in the y-up space of Coordinates; the
// inputs and the result are Qt global coordinates (y down). Pure.
namespace DropdownPlacement {

inline constexpr qreal width = 340;
inline constexpr qreal defaultHeight = 420;
inline constexpr qreal maxHeight = 640;
// A measured page no taller than this is not laid out yet: the default height is used.
inline constexpr qreal minFittingHeight = 80;
// Between the icon and the panel, and between the panel and the screen edges.
inline constexpr qreal gap = 6;
inline constexpr qreal margin = 8;

// The panel's height for the content's natural height: 420 when that is 80
// or less (the content has not been laid out), else at most 640.
qreal panelHeight(qreal fittingHeight);

// anchor: the icon's rectangle (or the pointer as an empty one); visible: the
// available geometry of the anchor's screen, absent without a screen; top:
// the y-up space's anchor (Coordinates::primaryTop()).
QRectF place(const QRectF &anchor, const std::optional<QRectF> &visible, qreal height, qreal top);

// The placed card moved up or down just enough to lie inside the area (Qt
// coordinates, y down), the gap away from its edges, when the area is tall enough; where
// neither below nor above the anchor has room, it is better over the anchor
// than off the screen.
QRectF holdInside(const QRectF &card, const QRectF &area);

} // namespace DropdownPlacement

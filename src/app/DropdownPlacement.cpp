#include "app/DropdownPlacement.h"

#include "hover/Coordinates.h"

#include <algorithm>

qreal DropdownPlacement::panelHeight(qreal fittingHeight)
{
    return fittingHeight > minFittingHeight ? std::min(fittingHeight, maxHeight) : defaultHeight;
}

QRectF DropdownPlacement::place(const QRectF &anchorDown, const std::optional<QRectF> &visibleDown, qreal height,
                                qreal top)
{
    // y-up from here on: bottom() is the rectangle's lower edge, y() its minimum.
    const QRectF anchor = Coordinates::appKitRect(anchorDown, top);
    qreal x = anchor.x() + anchor.width() - width;
    qreal y = anchor.y() - height - gap;
    if (visibleDown) {
        const QRectF vis = Coordinates::appKitRect(*visibleDown, top);
        x = std::max(x, vis.x() + margin);
        x = std::min(x, vis.x() + vis.width() - width - margin);
        if (y < vis.y() + margin)
            y = anchor.y() + anchor.height() + gap;
    }
    // The flip is its own inverse.
    return Coordinates::appKitRect(QRectF(x, y, width, height), top);
}

QRectF DropdownPlacement::holdInside(const QRectF &card, const QRectF &area)
{
    qreal y = card.y();
    // The gap kept from an icon at the area's edge is kept from the edge itself.
    y = std::min(y, area.y() + area.height() - gap - card.height());
    y = std::max(y, area.y() + gap);
    return QRectF(card.x(), y, card.width(), card.height());
}

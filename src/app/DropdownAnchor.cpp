#include "app/DropdownAnchor.h"

#include <algorithm>

std::optional<QRect> DropdownAnchor::fromPoint(const QPoint &point)
{
    if (point.isNull())
        return std::nullopt;
    return QRect(point, QSize(1, 1));
}

QRect DropdownAnchor::corner(const QRect &screen, const QRect &workArea)
{
    // Distances in Qt's exclusive edges: a band is what the work area leaves free.
    const int top = workArea.top() - screen.top();
    const int bottom = (screen.top() + screen.height()) - (workArea.top() + workArea.height());
    const int left = workArea.left() - screen.left();
    const int right = (screen.left() + screen.width()) - (workArea.left() + workArea.width());
    const int screenRight = screen.left() + screen.width();
    const int widest = std::max({top, bottom, left, right});
    if (widest <= 0)
        return QRect(screenRight - 1, screen.top(), 1, 1);
    if (widest == top)
        return QRect(screenRight - 1, screen.top(), 1, top);
    if (widest == bottom)
        return QRect(screenRight - 1, workArea.top() + workArea.height(), 1, bottom);
    if (widest == right)
        return QRect(workArea.left() + workArea.width(), screen.top(), right, 1);
    return QRect(screen.left(), screen.top(), left, 1);
}

QRect DropdownAnchor::hold(const QRect &anchor, const QRect &workArea)
{
    if (anchor.isEmpty() || workArea.isEmpty())
        return anchor;
    const int areaTop = workArea.top();
    const int areaBottom = workArea.top() + workArea.height();
    const int anchorBottom = anchor.top() + anchor.height();
    if (anchorBottom <= areaTop)
        return QRect(anchor.left(), anchor.top(), anchor.width(), areaTop - anchor.top());
    if (anchor.top() >= areaBottom)
        return QRect(anchor.left(), areaBottom, anchor.width(), anchorBottom - areaBottom);
    return anchor;
}

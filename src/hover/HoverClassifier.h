#pragma once

#include "hover/AXHelper.h"
#include "hover/Coordinates.h"
#include "hover/HoverTarget.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

// Decides whether the pointer rests on something downloadable in a browser:
// a video, an image or a social post, with the address a download starts from
// and where on screen the media lies.
namespace HoverClassifier {

// element: what lies under the pointer (AXHelper::elementAt); pageURL: the
// browser's page address when known; point: the pointer in accessibility
// coordinates; with it, nodes below the element count only where they lie
// under the point, and without it no links are searched for around the
// element.
// screen: the primary screen's size, for the test against media that fill the
// screen (absent: no such test).
//
// Reads the tree only through ax, within fixed budgets (14 chain nodes; 60
// links, 40 scanned and 160 nearby nodes), and never fails: whatever cannot be
// read just makes the answer poorer. Runs on the caller's thread (the hover
// monitor's worker) and keeps no state between calls. hitRecord, when given,
// receives the element's own record as read on the way.
std::optional<HoverTarget> classify(AXHelper &ax, const AXElement &element, const std::optional<QString> &pageURL,
                                    const std::optional<QPointF> &point,
                                    const std::optional<QSizeF> &screen = Coordinates::primaryScreenSize(),
                                    AXNode *hitRecord = nullptr);

} // namespace HoverClassifier

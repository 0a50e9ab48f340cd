#pragma once

#include "hover/AXNode.h"
#include "hover/HoverTarget.h"

#include <QList>
#include <QString>

#include <optional>

// The pop-up ad filter: decides whether a target the classifier built lies on
// an advertising, promotion, log-in or consent box laid over the page, and
// must be dropped. Pure functions of plain records; classify is their only
// caller outside tests.
namespace HoverClassifier {

// Class, id, role description or title carries a promotional word, or the
// word "ad"/"ads" on its own.
bool isPromo(const AXNode &node);

// A close button: by its whole title ("×", "close", "關閉", …) or by a close
// word anywhere in its label.
bool isCloseControl(const AXNode &node);

// chain: the element under the pointer and its ancestors, innermost first;
// near: the nodes collected around the pointer; pageURL as the browser
// reports it. True means: drop the target.
// Where a box's close button sits, for a target frame in y-down coordinates:
// from 70 points left of its right edge to 40 beyond it, from 40 above its top
// to 60 below; and how large such a button may be.
QRectF closeZone(const QRectF &targetFrame);
constexpr qreal maxCloseSide = 64;

bool isPopupAd(const QList<AXNode> &chain, const QList<AXNode> &near, const std::optional<QString> &pageURL,
               const HoverTarget &target);

// Whether the nodes around the pointer can change isPopupAd's answer: the
// chain alone decides every other case.
bool needsNearby(const QList<AXNode> &chain, const std::optional<QString> &pageURL, const HoverTarget &target);

} // namespace HoverClassifier

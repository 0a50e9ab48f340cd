#pragma once

// The classifier's steps over plain records; only classify and its tests use
// them.

#include "hover/AXNode.h"
#include "hover/HoverTarget.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace HoverClassifier::detail {

// What the absorbed nodes show. Each field keeps the first value any node
// gives it; the two "seen" flags only ever turn on.
struct Signals
{
    std::optional<QString> imageURL;
    std::optional<QRectF> imageFrame;
    bool sawVideo = false;
    bool explicitVideo = false;
    std::optional<QRectF> videoFrame;
    std::optional<QString> videoURL;
    std::optional<QString> videoPageURL; // cleaned
    std::optional<QString> postURL;      // cleaned
    std::optional<QString> imageFileURL; // as found
    std::optional<QRectF> linkFrame;
    std::optional<QRectF> videoLinkFrame;
    std::optional<QString> videoLinkTitle;
    bool firstLinkUnclassified = false;
    bool sawLink = false;
    std::optional<QString> title;
};

// A link whose address is public and points at a video page.
bool isVideoPageLink(const AXNode &node);

// A node worth stopping a scan at: a video-page link, an image with an
// address, or anything video-like.
bool isInteresting(const AXNode &node);

// Present, not empty, at most maxLength characters, not an address.
bool isUsableTitle(const std::optional<QString> &title, qsizetype maxLength = 139);

void absorb(const AXNode &node, Signals &into);

// Whether a frame is large enough and shaped like media of that intent.
bool acceptable(const QRectF &frame, DownloadIntent intent, bool explicitVideo, bool thumbnailShaped,
                const std::optional<QSizeF> &screen);

// The target the rules give, before the pop-up ad filter.
std::optional<HoverTarget> pickTarget(const QList<AXNode> &chain, const QList<AXNode> &scanned,
                                      const QList<AXNode> &extraLinks, const std::optional<QString> &pageURL,
                                      const std::optional<QSizeF> &screen);

// pickTarget followed by the pop-up ad filter.
std::optional<HoverTarget> classifyNodes(const QList<AXNode> &chain, const QList<AXNode> &scanned,
                                         const QList<AXNode> &extraLinks, const std::optional<QString> &pageURL,
                                         const QList<AXNode> &near, const std::optional<QSizeF> &screen);

} // namespace HoverClassifier::detail

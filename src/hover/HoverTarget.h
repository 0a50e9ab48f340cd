#pragma once

#include "sites/Site.h"

#include <QRectF>
#include <QString>

#include <optional>

// What the pointer rests on in a browser, as the download button offers it.
// A plain value: safe to copy between threads.
struct HoverTarget
{
    DownloadIntent intent = DownloadIntent::video;
    // Where a download starts; always a public http or https address.
    QString sourceURL;
    // The picture shown on the element, handed to the resolver as a hint.
    std::optional<QString> hintImageURL;
    // Where the media lies, in accessibility (screen, y-down) coordinates.
    QRectF frameAX;
    std::optional<QString> title;

    bool operator==(const HoverTarget &) const = default;
};

#pragma once

#include "sites/Site.h"

#include <QString>
#include <QStringList>

#include <optional>

// One downloadable thing a parser found: the addresses of the same media,
// best first. Parsers leave title and filenameHint empty; the resolver may set them.
struct MediaItem
{
    MediaKind kind = MediaKind::image;
    QStringList urls;
    std::optional<QString> title;
    std::optional<QString> filenameHint;

    friend bool operator==(const MediaItem &, const MediaItem &) = default;
};

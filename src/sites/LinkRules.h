#pragma once

#include "sites/Site.h"

#include <QString>

#include <optional>

// What a link points at and what the user most likely wants from it.
namespace SiteLogic {

// None for a link the system may not fetch or does not recognise. A video
// page wins over a social post, and both over an image file.
std::optional<LinkKind> classifyLink(const QString &link);

// The intent of a pasted link that has already passed the public-address test.
DownloadIntent intentForPaste(const QString &link);

// Judged on the cleaned link, by its site's own video-page pattern.
bool isVideoPageURL(const QString &link);

// TikTok, Bilibili, Dailymotion, Twitch, Streamable and Niconico video pages.
bool isOtherVideoSiteURL(const QString &link);

bool isSocialPostURL(const QString &link);

// The path ends in an image extension, or a "format" query item names one.
bool looksLikeImageURL(const QString &link);

} // namespace SiteLogic

#pragma once

#include "sites/MediaItem.h"
#include "sites/Site.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which of a parser's items to download for the user's intent and the media
// under the pointer. Pure functions, any thread.
namespace SiteLogic {

// Identifier tokens of a text (of an address's decoded path when it parses):
// runs of 8 to 24 digits and runs of 20 or more letters and digits.
QSet<QString> tokens(const QString &text);

// The item whose addresses share the longest token (over 7 characters) with
// the hint; on equal lengths the earlier item.
std::optional<MediaItem> bestMatch(const QList<MediaItem> &items, const QString &hint);

// The items to download; never an item without addresses.
QList<MediaItem> chooseItems(const QList<MediaItem> &items, const std::optional<QString> &hint, DownloadIntent intent);

} // namespace SiteLogic

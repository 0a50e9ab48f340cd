#pragma once

#include "engine/DownloadStatus.h"

#include <QString>

// What one queue row shows for its item's fields: the status line's parts,
// the colours by role, the buttons' enabled states and the bar. Pure.
namespace QueueRowRules {

// Colour roles the view resolves from the palette.
enum class Tint
{
    accent,
    green,
    red,
    secondary
};
QString tintName(Tint tint);

Tint statusTint(DownloadStatus status);
Tint barTint(DownloadStatus status);

// Everything after the status word: " · " and the site label, then the speed
// (only while running and when not empty) and the size text (when not empty),
// each after another " · ".
QString detailText(DownloadStatus status, const QString &siteLabel, const QString &speedText, const QString &sizeText);

bool showsBar(DownloadStatus status);
bool canCancel(DownloadStatus status);
bool canRetry(DownloadStatus status);
bool canReveal(const QString &filePath);

// The bar's fill: the progress share of the width, never more than the
// width and never less than minFill (also for a progress that is not a number).
inline constexpr qreal minFill = 2;
qreal fillWidth(double progress, qreal width);

} // namespace QueueRowRules

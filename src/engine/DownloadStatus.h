#pragma once

#include <QMetaType>
#include <QString>

// The five states of a queue item, in their display order.
enum class DownloadStatus
{
    queued,
    running,
    completed,
    failed,
    cancelled
};

// The display word of a status, as the queue row shows it.
QString label(DownloadStatus status);

Q_DECLARE_METATYPE(DownloadStatus)

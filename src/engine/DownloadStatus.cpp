#include "engine/DownloadStatus.h"

#include "settings/Copy.h"

QString label(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
        return Copy::statusQueued;
    case DownloadStatus::running:
        return Copy::statusRunning;
    case DownloadStatus::completed:
        return Copy::statusDone;
    case DownloadStatus::failed:
        return Copy::statusFailed;
    case DownloadStatus::cancelled:
        return Copy::statusCancelled;
    }
    return {};
}

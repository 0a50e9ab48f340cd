#pragma once

#include "engine/FileDownload.h"
#include "engine/Transfer.h"
#include "engine/YtEvent.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <exception>

class DownloadManager;

// The two ways a job is fetched, which transfer() orders and falls back
// between: yt-dlp on the job's yt-dlp addresses with the browser's cookies
// tried in a site-dependent order, and the job's direct file addresses one
// after another. Each runs on the run's pool thread and throws like transfer().
namespace TransferStrategies {

QString runYtDlp(const TransferContext &context, const QString &folder);
QString downloadCandidates(const TransferContext &context, const QString &folder);
QString fetch(const TransferContext &context, const FileDownload::Request &request, const QString &folder);

// True when the downloaded file is not acceptable media of that kind (a web
// page, an unknown or tiny image, a small file that is not MP4).
bool rejected(const QString &file, MediaKind kind);

// The message of a failure: an ExtractFailure's own, else the error's text.
QString messageOf(const std::exception &error);

// Posts the item change an event of a yt-dlp run stands for; any thread.
void apply(const YtEvent &event, const QPointer<DownloadManager> &manager, const QUuid &id, int generation);

} // namespace TransferStrategies

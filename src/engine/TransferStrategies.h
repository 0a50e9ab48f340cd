#pragma once

#include "engine/FileDownload.h"
#include "engine/Transfer.h"
#include "engine/YtEvent.h"

#include <QString>

#include <exception>

class TransferReport;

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

// Reports what an event of a yt-dlp run stands for.
void apply(const YtEvent &event, TransferReport &report);

// Where progress stands once yt-dlp starts merging its streams.
inline constexpr double mergingProgress = 0.97;
// The most a direct download shows before its file is checked and moved.
inline constexpr double directProgressCap = 0.99;
// How many of a job's file addresses are tried.
inline constexpr qsizetype maxFileCandidates = 6;

} // namespace TransferStrategies

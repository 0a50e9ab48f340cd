#pragma once

#include "engine/CancelFlag.h"
#include "engine/LiveWork.h"
#include "resolver/ResolvedDownload.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class DownloadManager;
class ToolInstaller;

// What one run hands to the transfer strategies. Made on the run's pool thread
// and used there; nothing in it may be dereferenced off the GUI thread except
// `cancel`, `live` and the tools' ensureReady().
struct TransferContext
{
    // Held weakly. Item changes go through DownloadManager::update with the id
    // and generation below; reads of the tool paths and settings through
    // MainThread::run, checking the pointer there.
    QPointer<DownloadManager> manager;
    // The item's registry of running work, where the strategies put their
    // yt-dlp runner and file download (and remove only their own entries).
    std::shared_ptr<LiveWork> live;
    // Lives for the whole run of the application.
    ToolInstaller *tools = nullptr;
    QUuid id;
    int generation = 0;
    ResolvedDownload job;
    QString directory;
    // The item's flag of this run (the same object the item holds).
    std::shared_ptr<CancelFlag> cancel;
};

// Produces one saved file in the download folder for the job and answers its
// path. Throws Cancelled when the flag is set or the work was stopped,
// ExtractFailure with a user-facing message, or a platform error
// (std::runtime_error) with its own text.
using TransferFn = std::function<QString(const TransferContext &context)>;

// The transfer strategies (yt-dlp and direct downloads with their fall-backs),
// defined with them.
QString transfer(const TransferContext &context);

#pragma once

#include "engine/CancelFlag.h"
#include "engine/LiveWork.h"
#include "resolver/ResolvedDownload.h"
#include "settings/CookieBrowser.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class ToolInstaller;
class TransferReport;

// What one run hands to the transfer strategies. Made on the run's pool thread
// and used there; the strategies know nothing of the queue.
struct TransferContext
{
    // Where the strategy tells its progress, stage, title and thumbnail; bound
    // to the item and this run's generation. Never null during a transfer.
    TransferReport *report = nullptr;
    // The item's registry of running work, where the strategies put their
    // yt-dlp runner and file download (each registration removes itself).
    std::shared_ptr<LiveWork> live;
    // Lives for the whole run of the application; its paths and ensureReady()
    // may be used from the run's thread.
    ToolInstaller *tools = nullptr;
    QUuid id;
    int generation = 0;
    ResolvedDownload job;
    QString directory;
    // The cookie browser in effect when the run began.
    CookieBrowser cookies = CookieBrowser::none;
    // The item's flag of this run (the same object the item holds).
    std::shared_ptr<CancelFlag> cancel;
    // True when `cookies` is only lent (the choice is none and the browser
    // last in front is used).
    bool cookiesLent = false;
};

// Produces one saved file in the download folder for the job and answers its
// path. Throws Cancelled when the flag is set or the work was stopped,
// ExtractFailure with a user-facing message, or a platform error
// (std::runtime_error) with its own text.
using TransferFn = std::function<QString(const TransferContext &context)>;

// The transfer strategies (yt-dlp and direct downloads with their fall-backs),
// defined with them.
QString transfer(const TransferContext &context);

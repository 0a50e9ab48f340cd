#pragma once

#include "engine/CancelFlag.h"
#include "engine/LiveWork.h"
#include "engine/PipelineParts.h"
#include "resolver/ResolvedDownload.h"
#include "settings/CookieBrowser.h"
#include "sites/Site.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class DownloadItem;
class DownloadManager;
class ToolInstaller;

// One run of one queue item: resolve unless the item already carries a job,
// install the numbered jobs, transfer, report. The queue makes one per started
// item and hands it to the engine's pool. The run reaches the GUI thread at
// most three times: one snapshot, the install of resolved jobs, and its end;
// its transfer's reports are posted on their own and never waited for.
class DownloadRun
{
public:
    // The GUI-thread copy of what a run needs, taken once as it begins.
    struct Snap
    {
        QString url;
        std::optional<QString> hint;
        DownloadIntent intent = DownloadIntent::video;
        std::optional<ResolvedDownload> resolved;
        CookieBrowser cookies = CookieBrowser::none;
        QString directory;
        std::shared_ptr<CancelFlag> cancel;
        bool cookiesLent = false; // `cookies` is lent: the choice is none
    };

    DownloadRun(QPointer<DownloadManager> manager, PipelineParts parts, std::shared_ptr<LiveWork> live,
                ToolInstaller *tools, const QUuid &id, int generation);

    // Runs on a pool thread. However it ends, its last hand-over tells the
    // queue it ended, after every change it made.
    void perform() const;

    // May be called from any thread; each does nothing once the manager is gone
    // or the item's generation has moved.
    static std::optional<Snap> snapshot(const QPointer<DownloadManager> &manager, const QUuid &id, int generation);
    static void update(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                       std::function<void(DownloadItem &)> change);
    static bool install(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                        const QList<ResolvedDownload> &jobs);

private:
    // The run's end: `change` (when given) applied to the item if the
    // generation still holds, then the queue told the run ended.
    void finish(std::function<void(DownloadItem &)> change) const;
    // Resolves, transfers and answers the item's last change.
    std::function<void(DownloadItem &)> outcome(const Snap &snap) const;

    QPointer<DownloadManager> m_manager;
    PipelineParts m_parts;
    std::shared_ptr<LiveWork> m_live;
    ToolInstaller *m_tools = nullptr;
    QUuid m_id;
    int m_generation = 0;
};

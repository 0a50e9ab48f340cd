// One run of one queue item: resolve unless the item already carries a job,
// install the numbered jobs, transfer, report. The run works on a pool thread
// and touches the queue only through the GUI-thread calls below, each of which
// drops its work once the item's generation has moved.
#include "engine/DownloadManager.h"

#include "engine/Cancelled.h"
#include "engine/DownloadItem.h"
#include "engine/FriendlyError.h"
#include "engine/MainThread.h"
#include "engine/Notifier.h"
#include "engine/ToolInstaller.h"
#include "settings/AppLog.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"
#include "sites/FileNames.h"

#include <QFileInfo>
#include <QUrl>

namespace {

void succeed(DownloadItem &item, const QString &path, MediaKind kind)
{
    item.setStatus(DownloadStatus::completed);
    item.setProgress(1.0);
    item.setSpeedText(QString());
    item.setDetail(QString());
    item.setFilePath(path);
    item.setFilename(QFileInfo(path).fileName());
    if (kind == MediaKind::image)
        item.setThumbnailURL(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    Notifier::finished(item.filename().isEmpty() ? item.title() : item.filename());
}

void fail(DownloadItem &item, const QString &raw)
{
    // A cancel that raced the failure wins.
    if (item.cancelFlag()->isCancelled() || item.status() == DownloadStatus::cancelled)
        return;
    item.setStatus(DownloadStatus::failed);
    item.setSpeedText(QString());
    item.setDetail(QString());
    const QString message = FriendlyError::message(raw);
    item.setErrorMessage(message);
    // The log line is exactly what the user sees.
    AppLog::write(message);
}

std::optional<QString> ytDlpPathOf(const DownloadManager::Run &run)
{
    std::optional<QString> path;
    MainThread::run([&] {
        if (run.manager && run.tools && !run.tools->ytDlpPath().isEmpty())
            path = run.tools->ytDlpPath();
    });
    return path;
}

} // namespace

std::optional<DownloadManager::Snap> DownloadManager::snapshot(const QPointer<DownloadManager> &manager,
                                                               const QUuid &id, int generation)
{
    std::optional<Snap> snap;
    MainThread::run([&] {
        if (!manager)
            return;
        const DownloadItem *item = manager->find(id);
        if (!item || item->generation() != generation)
            return;
        const AppSettings *settings = manager->m_settings;
        snap = Snap{item->sourceURL(), item->hintImageURL(),   item->intent(),
                    item->resolved(),  settings->effectiveCookieBrowser(), settings->downloadDirectory(),
                    item->cancelFlag()};
    });
    return snap;
}

void DownloadManager::update(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                             std::function<void(DownloadItem &)> change)
{
    MainThread::post([manager, id, generation, change = std::move(change)] {
        if (!manager)
            return;
        DownloadItem *item = manager->find(id);
        if (item && item->generation() == generation)
            change(*item);
    });
}

bool DownloadManager::install(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                              const QList<ResolvedDownload> &jobs)
{
    bool installed = false;
    MainThread::run([&] {
        if (manager)
            installed = manager->installJobs(id, generation, jobs);
    });
    return installed;
}

bool DownloadManager::installJobs(const QUuid &id, int generation, const QList<ResolvedDownload> &jobs)
{
    DownloadItem *item = find(id);
    if (!item || item->generation() != generation || jobs.isEmpty())
        return false;

    const ResolvedDownload &first = jobs.first();
    item->setResolved(first);
    if (!first.title.isEmpty())
        item->setTitle(first.title);
    if (first.filenameHint && !first.filenameHint->isEmpty())
        item->setTitle(*first.filenameHint);
    item->setSiteLabel(SiteNames::of(first.site));
    if (!item->thumbnailURL() && first.kind == MediaKind::image && !first.fileCandidates.isEmpty())
        item->setThumbnailURL(first.fileCandidates.first());

    // The further jobs of a post go above it, the last one topmost, so the
    // queue starts them in list order.
    for (qsizetype i = 1; i < jobs.size(); ++i) {
        const ResolvedDownload &job = jobs[i];
        auto *extra = new DownloadItem(item->sourceURL(), std::nullopt,
                                       job.kind == MediaKind::video ? DownloadIntent::video : DownloadIntent::image,
                                       job.title, job.site);
        extra->setResolved(job);
        if (job.filenameHint)
            extra->setTitle(*job.filenameHint);
        insertTop(extra);
    }
    kick();
    return true;
}

QList<ResolvedDownload> DownloadManager::numbered(QList<ResolvedDownload> jobs)
{
    const int count = int(jobs.size());
    for (int i = 0; i < count; ++i) {
        ResolvedDownload &job = jobs[i];
        const QString base = !job.title.isEmpty() ? job.title : job.filenameHint.value_or(SiteNames::of(job.site));
        const QString name = SiteLogic::carouselFilename(base, i + 1, count);
        job.title = name;
        job.filenameHint = name;
    }
    return jobs;
}

void DownloadManager::perform(const Run &run)
{
    // However the run ends, its end starts the next queued items (see begin()).
    if (!snapshot(run.manager, run.id, run.generation))
        return;
    update(run.manager, run.id, run.generation, [](DownloadItem &item) { item.setDetail(Copy::resolving); });
    const std::optional<Snap> s = snapshot(run.manager, run.id, run.generation);
    if (!s)
        return;

    QString raw;
    try {
        if (!s->resolved) {
            ResolveCall call{s->url, s->hint, s->intent, s->cookies, {}};
            if (s->cookies != CookieBrowser::none) {
                if (const std::optional<QString> ytDlp = ytDlpPathOf(run)) {
                    call.cookieHeader = [header = run.parts.cookieHeader, browser = s->cookies, path = *ytDlp,
                                         flag = s->cancel](const QString &domain) -> std::optional<QString> {
                        return header ? header(domain, browser, path, *flag) : std::nullopt;
                    };
                }
            }
            const QList<ResolvedDownload> jobs = run.parts.resolve(call);
            if (jobs.isEmpty())
                throw ExtractFailure(Copy::nothingFound);
            if (!install(run.manager, run.id, run.generation, numbered(jobs)))
                return;
        }

        const std::optional<Snap> withJob = snapshot(run.manager, run.id, run.generation);
        if (!withJob || !withJob->resolved)
            throw ExtractFailure(Copy::nothingFound);
        const ResolvedDownload job = *withJob->resolved;
        const std::optional<Snap> forFolder = snapshot(run.manager, run.id, run.generation);
        const QString directory = forFolder ? forFolder->directory : AppPaths::defaultDownloads();
        const std::optional<Snap> forFlag = snapshot(run.manager, run.id, run.generation);
        // Without a snapshot the run was cancelled or retried meanwhile: its own
        // flag (set by then) stops the transfer, where a fresh one would let an
        // abandoned download run to its end.
        const std::shared_ptr<CancelFlag> flag = forFlag ? forFlag->cancel : withJob->cancel;

        const QString saved = run.parts.transfer(
            TransferContext{run.manager, run.live, run.tools, run.id, run.generation, job, directory, flag});
        update(run.manager, run.id, run.generation,
               [saved, kind = job.kind](DownloadItem &item) { succeed(item, saved, kind); });
        return;
    } catch (const Cancelled &) {
        return;
    } catch (const ExtractFailure &failure) {
        raw = failure.message();
    } catch (const std::exception &error) {
        raw = QString::fromUtf8(error.what());
    } catch (...) {
        // Nothing readable: the friendly wording's blank-text advice applies.
    }
    update(run.manager, run.id, run.generation, [raw](DownloadItem &item) { fail(item, raw); });
}

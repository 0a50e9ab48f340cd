#include "engine/DownloadRun.h"

#include "engine/Cancelled.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/FriendlyError.h"
#include "engine/ItemReport.h"
#include "engine/MainThread.h"
#include "engine/Notifier.h"
#include "engine/ToolInstaller.h"
#include "settings/AppLog.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"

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

} // namespace

DownloadRun::DownloadRun(QPointer<DownloadManager> manager, PipelineParts parts, std::shared_ptr<LiveWork> live,
                         ToolInstaller *tools, const QUuid &id, int generation)
    : m_manager(std::move(manager)),
      m_parts(std::move(parts)),
      m_live(std::move(live)),
      m_tools(tools),
      m_id(id),
      m_generation(generation)
{ }

std::optional<DownloadRun::Snap> DownloadRun::snapshot(const QPointer<DownloadManager> &manager, const QUuid &id,
                                                       int generation)
{
    std::optional<Snap> snap;
    MainThread::run([&] {
        if (!manager)
            return;
        const DownloadItem *item = manager->find(id);
        if (!item || item->generation() != generation)
            return;
        const AppSettings *settings = manager->m_settings;
        snap = Snap{item->sourceURL(),
                    item->hintImageURL(),
                    item->intent(),
                    item->resolved(),
                    settings->effectiveCookieBrowser(),
                    settings->downloadDirectory(),
                    item->cancelFlag(),
                    settings->cookieBrowser() == CookieBrowser::none
                        && settings->effectiveCookieBrowser() != CookieBrowser::none};
    });
    return snap;
}

void DownloadRun::update(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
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

bool DownloadRun::install(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                          const QList<ResolvedDownload> &jobs)
{
    bool installed = false;
    MainThread::run([&] {
        if (manager)
            installed = manager->installJobs(id, generation, jobs);
    });
    return installed;
}

void DownloadRun::finish(std::function<void(DownloadItem &)> change) const
{
    // One hand-over: the last change lands before the queue starts the next run.
    MainThread::post([manager = m_manager, id = m_id, generation = m_generation, change = std::move(change)] {
        if (!manager)
            return;
        DownloadItem *item = manager->find(id);
        if (change && item && item->generation() == generation)
            change(*item);
        manager->runEnded();
    });
}

void DownloadRun::perform() const
{
    const std::optional<Snap> snap = snapshot(m_manager, m_id, m_generation);
    if (!snap) {
        finish({});
        return;
    }
    update(m_manager, m_id, m_generation, [](DownloadItem &item) { item.setDetail(Copy::resolving); });
    finish(outcome(*snap));
}

std::function<void(DownloadItem &)> DownloadRun::outcome(const Snap &s) const
{
    QString raw;
    try {
        std::optional<ResolvedDownload> job = s.resolved;
        if (!job) {
            ResolveCall call{s.url, s.hint, s.intent, s.cookies, {}};
            // The tools publish their path under their own lock.
            const QString ytDlp = m_tools ? m_tools->ytDlpPath() : QString();
            if (s.cookies != CookieBrowser::none && !ytDlp.isEmpty()) {
                call.cookieHeader = [header = m_parts.cookieHeader, browser = s.cookies, path = ytDlp,
                                     flag = s.cancel](const QString &domain) -> std::optional<QString> {
                    return header ? header(domain, browser, path, *flag) : std::nullopt;
                };
            }
            const QList<ResolvedDownload> jobs = m_parts.resolve(call);
            if (jobs.isEmpty())
                throw ExtractFailure(Copy::nothingFound);
            const QList<ResolvedDownload> named = DownloadManager::numbered(jobs);
            if (!install(m_manager, m_id, m_generation, named))
                return {};
            // The item now carries the first job, as installed.
            job = named.first();
        }

        // A run cancelled or retried since the snapshot holds its own flag, set
        // by then, which stops the transfer; a fresh one would let an abandoned
        // download run to its end.
        ItemReport report(m_manager, m_id, m_generation);
        const QString saved = m_parts.transfer(TransferContext{&report, m_live, m_tools, m_id, m_generation, *job,
                                                               s.directory, s.cookies, s.cancel, s.cookiesLent});
        return [saved, kind = job->kind](DownloadItem &item) { succeed(item, saved, kind); };
    } catch (const Cancelled &) {
        return {};
    } catch (const ExtractFailure &failure) {
        raw = failure.message();
    } catch (const std::exception &error) {
        raw = QString::fromUtf8(error.what());
    } catch (...) {
        // Nothing readable: the friendly wording's blank-text advice applies.
    }
    return [raw](DownloadItem &item) { fail(item, raw); };
}

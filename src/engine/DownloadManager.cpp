#include "engine/DownloadManager.h"

#include "engine/DownloadItem.h"
#include "engine/DownloadRun.h"
#include "engine/EnginePool.h"
#include "engine/FileReveal.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/LinkRules.h"
#include "sites/MediaURLCleaning.h"
#include "sites/SiteLogic.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DownloadManager::DownloadManager(AppSettings *settings, ToolInstaller *tools, PipelineParts parts, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_tools(tools),
      m_parts(std::move(parts)),
      m_model(new DownloadListModel(this))
{ }

// Stops nothing: a run still going finds the manager gone and does nothing.
DownloadManager::~DownloadManager() = default;

void DownloadManager::setPasteError(const std::optional<QString> &error)
{
    m_pasteError = error;
    emit pasteErrorChanged();
}

void DownloadManager::setPageImages(const QList<PageImage> &images)
{
    m_pageImages = images;
    emit pageImagesChanged();
}

QVariantList DownloadManager::pageImageMaps() const
{
    QVariantList maps;
    for (const PageImage &image : m_pageImages)
        maps.append(QVariantMap{{u"url"_s, image.url},
                                {u"candidates"_s, image.candidates},
                                {u"width"_s, image.width},
                                {u"alt"_s, image.alt}});
    return maps;
}

void DownloadManager::setPageImageNote(const std::optional<QString> &note)
{
    m_pageImageNote = note;
    emit pageImageNoteChanged();
}

void DownloadManager::insertTop(DownloadItem *item)
{
    item->setParent(this);
    m_model->insertAtTop(item);
}

DownloadItem *DownloadManager::find(const QUuid &id) const
{
    for (DownloadItem *item : items())
        if (item->id() == id)
            return item;
    return nullptr;
}

bool DownloadManager::enqueuePaste(const QString &text)
{
    // A wrapper is checked as the link it leads to.
    const QString link = SiteLogic::unwrapLink(text);
    if (!link.startsWith(u"http://") && !link.startsWith(u"https://")) {
        setPasteError(Copy::badURL);
        return false;
    }
    if (!SiteLogic::isPublicHTTPURL(link)) {
        setPasteError(Copy::blockedURL);
        return false;
    }
    setPasteError(std::nullopt);
    const Site site = SiteLogic::detectSite(link);
    const DownloadIntent intent = SiteLogic::intentForPaste(link);
    const QString cleaned = SiteLogic::cleanMediaURL(link);
    insertTop(new DownloadItem(cleaned, std::nullopt, intent, SiteNames::of(site), site));
    emit activity();
    kick();
    return true;
}

void DownloadManager::enqueueHover(const QString &sourceURL, const std::optional<QString> &hintImageURL,
                                   DownloadIntent intent, const std::optional<QString> &title)
{
    const Site site = SiteLogic::detectSite(sourceURL);
    QString name = SiteNames::of(site);
    if (title && !title->startsWith(u"http")) {
        const QString cleaned = SiteLogic::sanitizeFilename(*title, QString());
        if (!cleaned.isEmpty() && cleaned != u"下載")
            name = cleaned;
    }
    insertTop(new DownloadItem(sourceURL, hintImageURL, intent, name, site));
    emit activity();
    kick();
}

void DownloadManager::enqueue(const QList<PageImage> &images)
{
    for (const PageImage &image : images) {
        const Site site = SiteLogic::detectSite(image.url);
        const QString title = image.alt.isEmpty() ? SiteLogic::filenameStem(image.url) : image.alt;
        auto *item = new DownloadItem(image.url, image.url, DownloadIntent::image, title, site);
        const QString named = image.candidates.isEmpty() ? image.url : image.candidates.last();
        item->setResolved(ResolvedDownload{
            .title = title,
            .site = Site::generic,
            .kind = MediaKind::image,
            .fileCandidates = image.candidates,
            .headers = {{u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent)}, {u"Referer"_s, image.url}},
            .filenameHint = SiteLogic::filenameStem(named)});
        item->setThumbnailURL(image.url);
        insertTop(item);
    }
    emit activity();
    kick();
}

void DownloadManager::kick()
{
    int running = 0;
    for (const DownloadItem *item : items())
        if (item->status() == DownloadStatus::running)
            ++running;
    const int free = m_settings->maxConcurrent() - std::max(running, m_runsGoing);
    if (free <= 0)
        return;
    int started = 0;
    // Oldest first: the list is newest first.
    for (qsizetype i = items().size() - 1; i >= 0; --i) {
        DownloadItem *item = items()[i];
        if (item->status() != DownloadStatus::queued)
            continue;
        if (started == free)
            return;
        begin(item);
        ++started;
    }
}

void DownloadManager::begin(DownloadItem *item)
{
    item->setStatus(DownloadStatus::running);
    item->setProgress(0);
    item->setErrorMessage(std::nullopt);
    ++m_runsGoing;
    startOnEnginePool(
        [run = DownloadRun(this, m_parts, m_live, m_tools, item->id(), item->generation())] { run.perform(); });
}

void DownloadManager::runEnded()
{
    --m_runsGoing;
    kick();
}

void DownloadManager::cancel(DownloadItem *item)
{
    if (!item)
        return;
    item->bumpGeneration();
    item->cancelFlag()->cancel();
    m_live->stop(item->id());
    item->setStatus(DownloadStatus::cancelled);
    item->setSpeedText(QString());
    item->setDetail(QString());
}

void DownloadManager::retry(DownloadItem *item)
{
    if (!item)
        return;
    item->bumpGeneration();
    item->cancelFlag()->cancel();
    m_live->stop(item->id());
    item->renewCancelFlag();
    item->setStatus(DownloadStatus::queued);
    item->setProgress(0);
    item->setSpeedText(QString());
    item->setDetail(QString());
    item->setErrorMessage(std::nullopt);
    item->setFilePath(std::nullopt);
    kick();
}

void DownloadManager::clearCompleted()
{
    const QList<DownloadItem *> removed = m_model->removeIf(
        [](const DownloadItem &item) { return item.status() == DownloadStatus::completed; });
    // A view may still be painting a removed row; let it go at the next turn of the loop.
    for (DownloadItem *item : removed)
        item->deleteLater();
}

void DownloadManager::reveal(DownloadItem *item)
{
    if (item && item->filePath()) {
        FileReveal::showFile(*item->filePath());
        return;
    }
    openFolder();
}

void DownloadManager::openFolder()
{
    const QString folder = m_settings->downloadDirectory();
    AppPaths::ensureDirectory(folder);
    FileReveal::openFolder(folder);
}

std::optional<DownloadManager::LinkState> DownloadManager::hoverState(const QString &link) const
{
    const QString cleaned = SiteLogic::cleanMediaURL(link);
    for (const DownloadItem *item : items()) {
        if (item->sourceURL() != link && SiteLogic::cleanMediaURL(item->sourceURL()) != cleaned)
            continue;
        return LinkState{item->status(), item->progress(), item->errorMessage().value_or(item->detail()),
                         item->filePath()};
    }
    return std::nullopt;
}

bool DownloadManager::hasActive() const
{
    for (const DownloadItem *item : items())
        if (item->status() == DownloadStatus::queued || item->status() == DownloadStatus::running)
            return true;
    return false;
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

#include "engine/TransferStrategies.h"

#include "engine/Cancelled.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/JSRuntime.h"
#include "engine/MainThread.h"
#include "engine/SpeedFormat.h"
#include "engine/ToolInstaller.h"
#include "engine/YtDlpRunner.h"
#include "settings/AppLog.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"
#include "sites/FileNames.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool needsLogin(Site site)
{
    return site == Site::x || site == Site::instagram || site == Site::facebook || site == Site::threads;
}

bool asksForCookies(const QString &message)
{
    const QString lower = message.toLower();
    for (const QString &word : {u"login"_qs, u"sign in"_qs, u"private"_qs, u"403"_qs, u"cookie"_qs})
        if (lower.contains(word))
            return true;
    return false;
}

struct ToolPaths
{
    QString ytDlp;
    QString ffmpeg;
    CookieBrowser browser = CookieBrowser::none;
};

} // namespace

namespace TransferStrategies {

QString messageOf(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const ExtractFailure *>(&error))
        return failure->message();
    return QString::fromUtf8(error.what());
}

void apply(const YtEvent &event, const QPointer<DownloadManager> &manager, const QUuid &id, int generation)
{
    switch (event.kind) {
    case YtEvent::Kind::progress:
        DownloadManager::update(manager, id, generation, [event](DownloadItem &item) {
            item.setProgress(event.fraction);
            item.setSpeedText(SpeedFormat::text(event.speed));
            if (item.detail() == Copy::resolving)
                item.setDetail(QString());
        });
        return;
    case YtEvent::Kind::title: {
        const QString title = SiteLogic::sanitizeFilename(event.text, QString());
        if (title.isEmpty() || title == u"下載"_qs || YtDlpRequest::isGenericTitle(title))
            return;
        DownloadManager::update(manager, id, generation, [title](DownloadItem &item) { item.setTitle(title); });
        return;
    }
    case YtEvent::Kind::thumbnail:
        DownloadManager::update(manager, id, generation,
                                [url = event.text](DownloadItem &item) { item.setThumbnailURL(url); });
        return;
    case YtEvent::Kind::merging:
        DownloadManager::update(manager, id, generation, [](DownloadItem &item) {
            item.setDetail(Copy::merging);
            item.setProgress(std::max(item.progress(), 0.97));
            item.setSpeedText(QString());
        });
        return;
    }
}

QString runYtDlp(const TransferContext &context, const QString &folder)
{
    const ResolvedDownload &job = context.job;
    if (context.cancel->isCancelled())
        throw Cancelled();
    if (context.tools)
        context.tools->ensureReady();

    ToolPaths paths;
    MainThread::run([&] {
        if (context.tools) {
            paths.ytDlp = context.tools->ytDlpPath();
            paths.ffmpeg = context.tools->ffmpegPath();
        }
        if (context.manager && context.manager->settings())
            paths.browser = context.manager->settings()->effectiveCookieBrowser();
    });
    if (paths.ytDlp.isEmpty())
        throw ExtractFailure(Copy::toolsMissing);

    QStringList addresses;
    if (job.ytDlpURL)
        addresses << *job.ytDlpURL;
    addresses << job.ytDlpFallbacks;
    QString lastError = Copy::nothingFound;
    // The retry words are looked for in the raw error lines too: the friendly
    // wording of a login failure no longer holds them.
    QString lastErrorLines;
    if (addresses.isEmpty())
        throw ExtractFailure(lastError);

    QList<CookieBrowser> attempts = {CookieBrowser::none};
    if (paths.browser != CookieBrowser::none) {
        if (needsLogin(job.site))
            attempts = {paths.browser, CookieBrowser::none};
        else
            attempts = {CookieBrowser::none, paths.browser};
    }
    // Older yt-dlp releases refuse the whole command line over the runtime option.
    std::optional<QString> jsRuntime = JSRuntime::argument();
    if (jsRuntime && !JSRuntime::supported(paths.ytDlp))
        jsRuntime.reset();

    for (const QString &address : std::as_const(addresses)) {
        for (qsizetype i = 0; i < attempts.size(); ++i) {
            if (context.cancel->isCancelled())
                throw Cancelled();
            const CookieBrowser cookies = attempts[i];
            if (i > 0 && cookies != CookieBrowser::none && !needsLogin(job.site)
                && !asksForCookies(lastError + u'\n' + lastErrorLines))
                continue;

            auto runner = std::make_shared<YtDlpRunner>();
            const LiveWork::Token token = context.live->putRunner(context.id, [runner] { runner->stop(); });
            YtDlpRequest request;
            request.url = address;
            request.destination = folder;
            request.ytDlpPath = paths.ytDlp;
            if (!paths.ffmpeg.isEmpty()) {
                request.ffmpegPath = paths.ffmpeg;
                request.binDirectory = QFileInfo(paths.ffmpeg).path();
            }
            request.cookies = cookies;
            request.headers = job.headers;
            request.jsRuntime = jsRuntime;
            request.fallbackTitle = job.filenameHint ? job.filenameHint : std::optional<QString>(job.title);

            try {
                const YtOutcome outcome = runner->run(
                    request, *context.cancel,
                    [manager = context.manager, id = context.id, generation = context.generation](
                        const YtEvent &event) { apply(event, manager, id, generation); });
                context.live->removeRunner(context.id, token);
                const std::optional<QString> title =
                    outcome.title && !YtDlpRequest::isGenericTitle(outcome.title)
                        ? std::optional<QString>(SiteLogic::sanitizeFilename(*outcome.title))
                        : std::nullopt;
                DownloadManager::update(context.manager, context.id, context.generation,
                                        [title, thumbnail = outcome.thumbnail](DownloadItem &item) {
                                            if (title)
                                                item.setTitle(*title);
                                            if (thumbnail)
                                                item.setThumbnailURL(*thumbnail);
                                        });
                return outcome.file;
            } catch (const Cancelled &) {
                context.live->removeRunner(context.id, token);
                throw;
            } catch (const std::exception &error) {
                context.live->removeRunner(context.id, token);
                lastError = messageOf(error);
                const auto *failure = dynamic_cast<const YtDlpFailure *>(&error);
                lastErrorLines = failure ? failure->errorLines() : QString();
            }
        }
    }
    throw ExtractFailure(lastError);
}

} // namespace TransferStrategies

QString transfer(const TransferContext &context)
{
    using namespace TransferStrategies;
    const ResolvedDownload &job = context.job;
    if (context.cancel->isCancelled())
        throw Cancelled();
    const QString folder = context.directory;
    AppPaths::ensureDirectory(folder);

    if (job.preferYtDlp && job.ytDlpURL) {
        try {
            return runYtDlp(context, folder);
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &error) {
            if (job.fileCandidates.isEmpty())
                throw;
            AppLog::write(u"yt-dlp failed: "_qs + messageOf(error));
        }
    }
    if (!job.fileCandidates.isEmpty()) {
        try {
            return downloadCandidates(context, folder);
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &error) {
            if (!job.ytDlpURL)
                throw;
            AppLog::write(u"direct failed: "_qs + messageOf(error));
        }
    }
    if (job.ytDlpURL)
        return runYtDlp(context, folder);
    throw ExtractFailure(Copy::nothingFound);
}

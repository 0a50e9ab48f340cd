#include "engine/TransferStrategies.h"

#include "engine/Cancelled.h"
#include "engine/JSRuntime.h"
#include "engine/SpeedFormat.h"
#include "engine/ToolInstaller.h"
#include "engine/TransferReport.h"
#include "engine/YtDlpRunner.h"
#include "settings/AppLog.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"
#include "sites/FileNames.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool needsLogin(Site site)
{
    return site == Site::x || site == Site::instagram || site == Site::facebook || site == Site::threads;
}

bool asksForCookies(const QString &message)
{
    const QString lower = message.toLower();
    for (const QString &word : {u"login"_s, u"sign in"_s, u"private"_s, u"403"_s, u"cookie"_s})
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

void apply(const YtEvent &event, TransferReport &report)
{
    switch (event.kind) {
    case YtEvent::Kind::progress:
        report.progress(event.fraction);
        report.speed(SpeedFormat::text(event.speed));
        return;
    case YtEvent::Kind::title: {
        const QString title = SiteLogic::sanitizeFilename(event.text, QString());
        if (title.isEmpty() || title == u"下載"_s || YtDlpRequest::isGenericTitle(title))
            return;
        report.title(title);
        return;
    }
    case YtEvent::Kind::thumbnail:
        report.thumbnail(event.text);
        return;
    case YtEvent::Kind::merging:
        report.stage(Copy::merging);
        report.progressAtLeast(mergingProgress);
        report.speed(QString());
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

    // The tools publish their paths under their own lock, readable from here.
    ToolPaths paths;
    if (context.tools) {
        paths.ytDlp = context.tools->ytDlpPath();
        paths.ffmpeg = context.tools->ffmpegPath();
    }
    paths.browser = context.cookies;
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
            LiveWork::Registration registration = context.live->runner(context.id, [runner] { runner->stop(); });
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
                    [report = context.report](const YtEvent &event) { apply(event, *report); });
                registration.release();
                const std::optional<QString> title = outcome.title && !YtDlpRequest::isGenericTitle(outcome.title)
                    ? std::optional<QString>(SiteLogic::sanitizeFilename(*outcome.title))
                    : std::nullopt;
                if (title)
                    context.report->title(*title);
                if (outcome.thumbnail)
                    context.report->thumbnail(*outcome.thumbnail);
                return outcome.file;
            } catch (const Cancelled &) {
                throw;
            } catch (const std::exception &error) {
                registration.release();
                const auto *failure = dynamic_cast<const YtDlpFailure *>(&error);
                // Lent cookies that cannot be read say nothing about the download:
                // the earlier attempt's failure is the one shown.
                if (context.cookiesLent && cookies != CookieBrowser::none && failure && failure->cookiesUnreadable())
                    continue;
                lastError = messageOf(error);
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
            AppLog::write(u"yt-dlp failed: "_s + messageOf(error));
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
            AppLog::write(u"direct failed: "_s + messageOf(error));
        }
    }
    if (job.ytDlpURL)
        return runYtDlp(context, folder);
    throw ExtractFailure(Copy::nothingFound);
}

// The direct road of the transfer strategies: the job's file candidates one
// after another, each into a temporary file, the first real media kept.
#include "engine/TransferStrategies.h"

#include "engine/Cancelled.h"
#include "engine/FileSave.h"
#include "engine/TransferReport.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/ExtractFailure.h"
#include "sites/ImageSniff.h"
#include "sites/SiteLogic.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Progress reports closer together than this are dropped, except the last.
constexpr std::chrono::milliseconds progressInterval(150);
// Below this many bytes an image is a placeholder or an error picture.
constexpr qint64 smallestImage = 800;
// From this many bytes on a video is taken without looking for MP4 boxes.
constexpr qint64 largeVideo = 20000;
// How much of the start is read to spot a web page.
constexpr qsizetype pageSniffLength = 20;

// Sets a header, replacing one of the same name in any letter case.
void setHeader(HeaderMap &headers, const QString &name, const QString &value)
{
    for (auto it = headers.begin(); it != headers.end();) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            it = headers.erase(it);
        else
            ++it;
    }
    headers.insert(name, value);
}

bool hasHeader(const HeaderMap &headers, const QString &name)
{
    return std::any_of(headers.keyBegin(), headers.keyEnd(),
                       [&](const QString &key) { return key.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

namespace TransferStrategies {

bool rejected(const QString &file, MediaKind kind)
{
    const QByteArray header = FileSave::header(file);
    const QFileInfo info(file);
    const qint64 size = info.isFile() ? info.size() : 0;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString start = utf8.decode(header.left(pageSniffLength));
    if (utf8.hasError())
        start.clear();
    start = start.toLower();
    // A login or error page came back instead of media.
    if (start.contains(u"<html"_s) || start.contains(u"<!doc"_s))
        return true;

    if (kind == MediaKind::image)
        return !SiteLogic::sniffImage(header) || size < smallestImage;
    if (size >= largeVideo)
        return false;
    return !SiteLogic::looksLikeMP4(header);
}

QString downloadCandidates(const TransferContext &context, const QString &folder)
{
    const ResolvedDownload &job = context.job;
    QString lastError = Copy::nothingFound;
    const QStringList candidates = job.fileCandidates.mid(0, maxFileCandidates);
    if (candidates.isEmpty())
        throw ExtractFailure(lastError);

    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (context.cancel->isCancelled())
            throw Cancelled();
        const QString &candidate = candidates[i];
        if (!QUrl(candidate, QUrl::StrictMode).isValid() || !SiteLogic::isPublicHTTPURL(candidate))
            continue;
        if (i > 0)
            context.report->stage(Copy::tryingAnother);

        FileDownload::Request request;
        request.url = candidate;
        request.headers = job.headers;
        if (!hasHeader(request.headers, u"User-Agent"_s))
            request.headers.insert(u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent));
        if (job.allowsRangeRetry)
            setHeader(request.headers, u"Range"_s, u"bytes=0-"_s);
        try {
            return fetch(context, request, folder);
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &error) {
            lastError = messageOf(error);
        }
    }
    throw ExtractFailure(lastError);
}

QString fetch(const TransferContext &context, const FileDownload::Request &request, const QString &folder)
{
    const ResolvedDownload &job = context.job;
    auto loader = std::make_shared<FileDownload>();
    const LiveWork::Registration registration = context.live->loader(context.id, [loader] { loader->cancel(); });

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastReport; // none: the distant past
    loader->onProgress = [&, report = context.report](qint64 written, qint64 expected) {
        const auto now = Clock::now();
        if (lastReport && now - *lastReport < progressInterval && written != expected)
            return;
        lastReport = now;
        const double fraction = expected > 0 ? std::min(double(written) / double(expected), directProgressCap) : 0;
        report->progress(fraction);
        report->stage(QString());
    };

    const QString temporary = loader->start(request);
    if (context.cancel->isCancelled()) {
        QFile::remove(temporary);
        throw Cancelled();
    }
    if (rejected(temporary, job.kind)) {
        QFile::remove(temporary);
        throw ExtractFailure(Copy::nothingFound);
    }

    const QString ext = job.kind == MediaKind::image
        ? SiteLogic::extensionForImage(std::nullopt, request.url, FileSave::header(temporary))
        : u"mp4"_s;
    const QString stem = job.filenameHint ? *job.filenameHint
        : !job.title.isEmpty()            ? job.title
                                          : SiteNames::of(job.site);
    const QString target = FileSave::uniqueURL(folder, stem, ext);
    if (const auto failure = FileSave::move(temporary, target)) {
        // The body stays nowhere but in the download folder.
        QFile::remove(temporary);
        throw std::runtime_error(failure->toStdString());
    }
    return target;
}

} // namespace TransferStrategies

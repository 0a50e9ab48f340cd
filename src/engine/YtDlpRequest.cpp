#include "engine/YtDlpRequest.h"
#include "sites/FileNames.h"
#include "sites/SiteLogic.h"

#include <QDir>
#include <QUrl>

namespace {

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString withoutExtension(const QString &component)
{
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot > 0 ? component.left(dot) : component;
}

QString extensionOf(const QString &component)
{
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot > 0 ? component.mid(dot + 1) : QString();
}

bool isGenericName(const QString &trimmedLower)
{
    return trimmedLower.isEmpty() || YtDlpRequest::genericTitles().contains(trimmedLower)
           || trimmedLower.startsWith(u"chunklist"_qs);
}

std::optional<QString> headerValue(const HeaderMap &headers, const QString &name)
{
    if (const auto it = headers.constFind(name); it != headers.cend())
        return *it;
    if (const auto it = headers.constFind(name.toLower()); it != headers.cend())
        return *it;
    return std::nullopt;
}

} // namespace

const QSet<QString> &YtDlpRequest::genericTitles()
{
    static const QSet<QString> titles = {u"playlist"_qs, u"master"_qs, u"index"_qs,
                                         u"chunklist"_qs, u"manifest"_qs, u"videoplayback"_qs,
                                         u"video"_qs,    u"media"_qs,  u"stream"_qs};
    return titles;
}

bool YtDlpRequest::isGenericTitle(const std::optional<QString> &title)
{
    return !title || isGenericName(trimBlanks(*title).toLower());
}

QString YtDlpRequest::stagingPath() const
{
    return QDir(destination).filePath(stagingName);
}

QString YtDlpRequest::outputTemplate() const
{
    static const QStringList mediaExtensions = {u"m3u8"_qs, u"mpd"_qs, u"mp4"_qs, u"m4v"_qs,
                                                u"mov"_qs,  u"webm"_qs, u"ts"_qs, u"f4m"_qs};
    const QUrl address(url, QUrl::StrictMode);
    const QStringList components = address.path().split(u'/', Qt::SkipEmptyParts);
    if (!address.isValid() || components.isEmpty()
        || !mediaExtensions.contains(extensionOf(components.last()).toLower()))
        return u"%(title).120B [%(id)s].%(ext)s"_qs;

    // A manifest's own name ("master", "index") says nothing; a folder above it often does.
    QString name = withoutExtension(components.last());
    if (isGenericTitle(name)) {
        for (qsizetype i = components.size() - 2; i >= 0; --i) {
            const QString stem = withoutExtension(components[i]);
            if (isGenericName(trimBlanks(stem).toLower()))
                continue;
            name = stem.contains(u':') ? stem.mid(stem.lastIndexOf(u':') + 1) : stem;
            break;
        }
    }
    name.replace(u'%', u"%%"_qs);
    if (isGenericTitle(fallbackTitle))
        return u"%(title).120B ["_qs + name + u"].%(ext)s"_qs;
    // Like "%(title).120B": the name of the staging file must fit the file system.
    QString title = SiteLogic::fitFilenameBytes(SiteLogic::leftGraphemes(*fallbackTitle, 80), 120);
    title.replace(u'%', u"%%"_qs).replace(u'/', u'-');
    return title + u" ["_qs + name + u"].%(ext)s"_qs;
}

QStringList YtDlpRequest::arguments() const
{
    QStringList args = {
        u"--no-playlist"_qs,
        u"--no-mtime"_qs,
        u"--windows-filenames"_qs,
        u"--trim-filenames"_qs,
        u"180"_qs,
        u"-f"_qs,
        u"bv*+ba/b"_qs,
        u"-S"_qs,
        u"res,fps,vcodec:h264,acodec:m4a"_qs,
        u"--merge-output-format"_qs,
        u"mp4"_qs,
        u"--concurrent-fragments"_qs,
        u"8"_qs,
        u"--retries"_qs,
        u"5"_qs,
        u"--fragment-retries"_qs,
        u"5"_qs,
        u"--newline"_qs,
        u"--progress"_qs,
        u"--progress-template"_qs,
        u"download:VDPROG|%(progress.status)s|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
        u"%(progress.total_bytes_estimate)s|%(progress.speed)s|%(progress.eta)s"_qs,
        u"--print"_qs,
        u"before_dl:VDTITLE|%(title)s"_qs,
        u"--print"_qs,
        u"before_dl:VDTHUMB|%(thumbnail)s"_qs,
        u"--print"_qs,
        u"before_dl:VDCODEC|%(vcodec)s|%(height)s"_qs,
        u"--print"_qs,
        u"after_move:VDFILE|%(filepath)s"_qs,
        u"-P"_qs,
        stagingPath(),
        u"-o"_qs,
        outputTemplate(),
        u"--no-warnings"_qs,
    };
    if (ffmpegPath)
        args << u"--ffmpeg-location"_qs << *ffmpegPath;
    if (const auto name = CookieBrowsers::ytDlpName(cookies))
        args << u"--cookies-from-browser"_qs << *name;
    if (jsRuntime)
        args << u"--js-runtimes"_qs << *jsRuntime;
    if (const auto referer = headerValue(headers, u"Referer"_qs))
        args << u"--referer"_qs << *referer;
    if (const auto agent = headerValue(headers, u"User-Agent"_qs))
        args << u"--user-agent"_qs << *agent;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QString lower = it.key().toLower();
        // Cookies reach yt-dlp only through the browser's store, never from a header.
        if (lower == u"referer"_qs || lower == u"user-agent"_qs || lower == u"cookie"_qs)
            continue;
        args << u"--add-header"_qs << it.key() + u':' + it.value();
    }
    // Whatever the address looks like, it can never be read as an option.
    args << u"--"_qs << url;
    return args;
}

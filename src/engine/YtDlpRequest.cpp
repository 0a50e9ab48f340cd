#include "engine/YtDlpRequest.h"
#include "sites/FileNames.h"
#include "sites/SiteLogic.h"

#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Blank-only text moves start up to end and gives an empty string, which the generic test then
// accepts; line breaks are kept.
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

// A dot in first place is not an extension, so ".hidden" stays whole, while "a.b.mp4" becomes
// "a.b".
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

// Expects text already trimmed and lower-cased. The prefix test catches numbered names such as
// "chunklist_w12", which the set alone would miss.
bool isGenericName(const QString &trimmedLower)
{
    return trimmedLower.isEmpty() || YtDlpRequest::genericTitles().contains(trimmedLower)
        || trimmedLower.startsWith(u"chunklist"_s);
}

std::optional<QString> headerValue(const HeaderMap &headers, const QString &name)
{
    if (const auto it = headers.constFind(name); it != headers.cend())
        return *it;
    if (const auto it = headers.constFind(name.toLower()); it != headers.cend())
        return *it;
    return std::nullopt;
}

// Only formats fetched over http(s) (files, HLS, DASH) go through the
// address-checking proxy; yt-dlp would fetch ftp, rtmp, rtsp or mms formats
// itself. The choice among those that remain keeps its order.
QString formatSelection()
{
    const QString proxied = u"[protocol~='^(https?|m3u8(_native)?|http_dash_segments(_generator)?)$']"_s;
    return u"bv*"_s + proxied + u"+ba"_s + proxied + u"/b"_s + proxied;
}

} // namespace

const QSet<QString> &YtDlpRequest::genericTitles()
{
    // Entries must be lower case, since callers look up lower-cased text.
    static const QSet<QString> titles = {u"playlist"_s,      u"master"_s, u"index"_s, u"chunklist"_s, u"manifest"_s,
                                         u"videoplayback"_s, u"video"_s,  u"media"_s, u"stream"_s};
    return titles;
}

bool YtDlpRequest::isGenericTitle(const std::optional<QString> &title)
{
    return !title || isGenericName(trimBlanks(*title).toLower());
}

QString YtDlpRequest::stagingPath() const { return QDir(destination).filePath(stagingName); }

QString YtDlpRequest::outputTemplate() const
{
    static const QStringList mediaExtensions = {u"m3u8"_s, u"mpd"_s,  u"mp4"_s, u"m4v"_s,
                                                u"mov"_s,  u"webm"_s, u"ts"_s,  u"f4m"_s};
    const QUrl address(url, QUrl::StrictMode);
    const QStringList components = address.path().split(u'/', Qt::SkipEmptyParts);
    if (!address.isValid() || components.isEmpty()
        || !mediaExtensions.contains(extensionOf(components.last()).toLower()))
        return u"%(title).120B [%(id)s].%(ext)s"_s;

    // A manifest's own name ("master", "index") says nothing; a folder above it often does.
    QString name = withoutExtension(components.last());
    if (isGenericTitle(name)) {
        // Walks from the nearest folder upwards: "/show/ep1.smil/master.m3u8" gives "ep1". If
        // every folder is generic too, the file's own name stays.
        for (qsizetype i = components.size() - 2; i >= 0; --i) {
            const QString stem = withoutExtension(components[i]);
            if (isGenericName(trimBlanks(stem).toLower()))
                continue;
            // Drops a prefix up to the last colon, so "mp4:clip.mp4" gives "clip".
            name = stem.contains(u':') ? stem.mid(stem.lastIndexOf(u':') + 1) : stem;
            break;
        }
    }
    // yt-dlp expands "%" fields in this value, so a literal percent sign must be doubled.
    name.replace(u'%', u"%%"_s);
    if (isGenericTitle(fallbackTitle))
        return u"%(title).120B ["_s + name + u"].%(ext)s"_s;
    // Like "%(title).120B": the name of the staging file must fit the file system.
    QString title = SiteLogic::fitFilenameBytes(SiteLogic::leftGraphemes(*fallbackTitle, 80), 120);
    // Escaping follows the cut to 120 bytes because yt-dlp turns "%%" back into one character. A
    // slash would start a subfolder: "AC/DC 100%" becomes "AC-DC 100%%".
    title.replace(u'%', u"%%"_s).replace(u'/', u'-');
    return title + u" ["_s + name + u"].%(ext)s"_s;
}

QStringList YtDlpRequest::arguments() const
{
    QStringList args = {
        u"--no-playlist"_s,
        u"--no-mtime"_s,
        u"--windows-filenames"_s,
        u"--trim-filenames"_s,
        u"180"_s,
        u"-f"_s,
        formatSelection(),
        u"-S"_s,
        u"res,fps,vcodec:h264,acodec:m4a"_s,
        u"--merge-output-format"_s,
        u"mp4"_s,
        u"--concurrent-fragments"_s,
        u"8"_s,
        u"--retries"_s,
        u"5"_s,
        u"--fragment-retries"_s,
        u"5"_s,
        u"--newline"_s,
        u"--progress"_s,
        u"--progress-template"_s,
        u"download:VDPROG|%(progress.status)s|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
        u"%(progress.total_bytes_estimate)s|%(progress.speed)s|%(progress.eta)s"_s,
        u"--print"_s,
        u"before_dl:VDTITLE|%(title)s"_s,
        u"--print"_s,
        u"before_dl:VDTHUMB|%(thumbnail)s"_s,
        u"--print"_s,
        u"before_dl:VDCODEC|%(vcodec)s|%(height)s"_s,
        u"--print"_s,
        u"after_move:VDFILE|%(filepath)s"_s,
        u"-P"_s,
        stagingPath(),
        u"-o"_s,
        outputTemplate(),
        u"--no-warnings"_s,
    };
    if (ffmpegPath)
        args << u"--ffmpeg-location"_s << *ffmpegPath;
    if (const auto name = CookieBrowsers::ytDlpName(cookies))
        args << u"--cookies-from-browser"_s << *name;
    if (jsRuntime)
        args << u"--js-runtimes"_s << *jsRuntime;
    if (const auto referer = headerValue(headers, u"Referer"_s))
        args << u"--referer"_s << *referer;
    if (const auto agent = headerValue(headers, u"User-Agent"_s))
        args << u"--user-agent"_s << *agent;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QString lower = it.key().toLower();
        // Cookies reach yt-dlp only through the browser's store, never from a header.
        if (lower == u"referer"_s || lower == u"user-agent"_s || lower == u"cookie"_s)
            continue;
        args << u"--add-header"_s << it.key() + u':' + it.value();
    }
    // Whatever the address looks like, it can never be read as an option.
    args << u"--"_s << url;
    return args;
}

#include "resolver/VimeoPlayer.h"

#include "resolver/CurlSession.h"
#include "resolver/SiteRoots.h"
#include "sites/Hosts.h"
#include "sites/MediaIds.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include "resolver/ChildSpawnLinux.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

#include <mutex>

using namespace Qt::StringLiterals;

namespace VimeoPlayer {

namespace {

// The reader's own client: 60 s without data (the request's own limit wins
// over the session's 20 s), 30 s in all, no cookies, no size cap.
struct Session
{
    int noDataSeconds = 60;
    int totalSeconds = 30;
};

// call_once makes concurrent first callers wait until the global curl setup is done, so it
// precedes the first request made with these limits.
const Session &session()
{
    static std::once_flag once;
    static Session value;
    std::call_once(once, [] { CurlSession::ensureGlobalInit(); });
    return value;
}

// `mustContain` says whether the needle is wanted or unwanted: the player page must hold
// "playerConfig", while the video page must not hold the bot check text, which can arrive with
// status 200.
bool usable(const std::optional<Page> &page, const QString &needle, bool mustContain)
{
    return page && page->first == 200 && page->second.contains(needle) == mustContain;
}

const QString botCheck = u"Verify to continue"_s;

} // namespace

const HeaderMap &browserHeaders()
{
    static const HeaderMap headers{
        {u"Accept"_s, u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s},
        {u"Accept-Language"_s, u"en-US,en;q=0.9"_s},
        {u"Sec-Fetch-Dest"_s, u"iframe"_s},
        {u"Sec-Fetch-Mode"_s, u"navigate"_s},
        {u"Sec-Fetch-Site"_s, u"same-site"_s},
        {u"Upgrade-Insecure-Requests"_s, u"1"_s},
    };
    return headers;
}

std::optional<std::pair<QString, std::optional<QString>>> target(const QString &address)
{
    const auto video = SiteLogic::vimeoVideo(address);
    if (!video)
        return std::nullopt;
    return std::pair{video->id, video->hash};
}

std::optional<Info> resolve(const QString &address)
{
    const auto found = target(address);
    if (!found)
        return std::nullopt;
    const auto &[id, hash] = *found;
    if (auto info = player(id, hash))
        return info;
    // The video page is read only to find a hash. If the address already had one, there is nothing
    // more to learn from it.
    if (hash)
        return std::nullopt;

    const QString root = SiteRoots::vimeo();
    const QString videoPage = u"https://"_s + QString::fromLatin1(Hosts::vimeoMain) + u'/' + id;
    const std::optional<Page> first = fetchSession(videoPage, root);
    std::optional<Page> page;
    if (usable(first, botCheck, false)) {
        page = first;
    } else {
        const std::optional<Page> second = fetchCurl(videoPage, root);
        // Prefers a usable second answer, then the first answer if there was any, then whatever
        // the second gave. The status check below then drops everything but a 200.
        page = usable(second, botCheck, false) ? second : first ? first : second;
    }
    if (!page || page->first != 200)
        return std::nullopt;

    // Looks for a player address with an "h" parameter. "\b" keeps a name that merely ends in h,
    // such as "auth=", from matching, and the character class stops the search at the end of the
    // quoted address.
    auto found2 = RE::first(Hosts::pattern(Hosts::vimeoPlayer) + u"/video/\\d+\\?[^\"'\\s<]*?\\bh=([0-9a-fA-F]{8,})"_s,
                            page->second);
    if (!found2)
        found2 = RE::first(u"unlisted_hash\"?\\s*[:=]\\s*\"([0-9a-fA-F]{8,})\""_s, page->second);
    if (!found2)
        return std::nullopt;
    return player(id, found2->value(1));
}

std::optional<Info> player(const QString &id, const std::optional<QString> &hash)
{
    QString address = u"https://"_s + QString::fromLatin1(Hosts::vimeoPlayer) + u"/video/"_s + id;
    // The address with its hash also becomes Info::playerURL, so a private video stays reachable
    // through it.
    if (hash)
        address += u"?h="_s + *hash;
    const QString root = SiteRoots::vimeo();
    const QString marker = u"playerConfig"_s;
    const std::optional<Page> first = fetchSession(address, root);
    if (usable(first, marker, true))
        return parse(first->second, address);
    const std::optional<Page> second = fetchCurl(address, root);
    // A 200 page without the marker may still be chosen here; parse() then finds no configuration
    // and answers none.
    const std::optional<Page> page = usable(second, marker, true) ? second : first ? first : second;
    if (!page || page->first != 200)
        return std::nullopt;
    return parse(page->second, address);
}

std::optional<Page> fetchSession(const QString &address, const QString &referer)
{
    if (!SiteLogic::parseURL(address))
        return std::nullopt;
    CurlSession::Request request;
    request.url = address;
    request.headers = browserHeaders();
    request.headers.insert(u"User-Agent"_s, QString::fromLatin1(safariUserAgent));
    request.headers.insert(u"Referer"_s, referer);
    request.noDataSeconds = session().noDataSeconds;
    request.totalSeconds = session().totalSeconds;
    QByteArray body;
    // `body` is captured by reference, so it has to outlive perform().
    request.onData = [&body](QByteArrayView chunk) {
        body.append(chunk);
        return true;
    };
    try {
        const CurlSession::Result result = CurlSession::perform(request);
        // Status 0 means no HTTP answer. Other statuses, such as 404, are returned as a page for
        // the caller to judge.
        if (result.status == 0)
            return std::nullopt;
        return Page{int(result.status), QString::fromUtf8(body)};
    } catch (...) {
        return std::nullopt;
    }
}

QStringList curlArguments(const QString &address, const QString &referer, const QString &pinned)
{
    // "-q" first: no ~/.curlrc. No proxy, https only, and no redirect of
    // curl's own: each hop is checked and pinned to a public address here.
    QStringList args{u"-q"_s,
                     u"-s"_s,
                     u"--http1.1"_s,
                     u"--noproxy"_s,
                     u"*"_s,
                     u"--proto"_s,
                     u"=https"_s,
                     u"--proto-redir"_s,
                     u"=https"_s,
                     u"--max-time"_s,
                     u"25"_s,
                     u"-A"_s,
                     QString::fromLatin1(safariUserAgent),
                     u"-e"_s,
                     referer};
    const HeaderMap &headers = browserHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        args << u"-H"_s << it.key() + u": "_s + it.value();
    // curl prints this after the body, and curlHop() cuts the output at the two markers, so their
    // text and order must match there. The redirect target is empty when the answer is no
    // redirect.
    args << u"-w"_s << u"\n__LOCATION__%{redirect_url}\n__HTTP__%{http_code}"_s;
    const QUrl url(address);
    const int port = url.port(443);
    // --resolve separates host, port and address with colons, so an IPv6 address needs brackets.
    const QString literal = pinned.contains(u':') ? u'[' + pinned + u']' : pinned;
    // Makes curl connect to the address already checked instead of looking the name up again,
    // which could give a different one. The port must be the one curl will use: the address's own,
    // or 443.
    args << u"--resolve"_s << url.host() + u':' + QString::number(port) + u':' + literal;
    if (const auto overrides = CurlSession::testOverrides())
        args << overrides->curlArguments;
    args << address;
    return args;
}

namespace {

constexpr int curlHops = 10;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// curl's standard output, read until it ends; none when it cannot start or
// hangs past the margin over its own --max-time.
std::optional<QString> runCurl(const QStringList &arguments)
{
    const ChildSpawn::Words argv(QStringList{u"/usr/bin/curl"_s} + arguments);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    ChildSpawn::Setup setup;
    setup.program = argv.first();
    setup.argv = argv.data();
    setup.envp = environ;
    setup.outputFd = output[1];
    int error = 0;
    const pid_t pid = ChildSpawn::start(setup, error);
    ::close(output[1]);
    if (pid < 0) {
        ::close(output[0]);
        return std::nullopt;
    }

    // curl's own --max-time bounds the wait; the extra margin only guards a hung process.
    const QDeadlineTimer deadline(90'000);
    QByteArray collected;
    bool ended = false;
    while (!deadline.hasExpired()) {
        pollfd entry{output[0], POLLIN, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16384];
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = got == 0;
            break;
        }
        collected.append(buffer, got);
    }
    ::close(output[0]);
    if (!ended)
        ::kill(pid, SIGKILL); // still ours: not reaped yet
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return QString::fromUtf8(collected);
}

// One run of curl for one hop; the status, the body and the redirect target.
std::optional<std::tuple<int, QString, QString>> curlHop(const QString &address, const QString &referer)
{
    const auto url = SiteLogic::parseURL(address);
    if (!url || url->scheme().toLower() != u"https"_s || !SiteLogic::isPublicHTTPURL(address))
        return std::nullopt;
    const auto pinned = CurlSession::publicEndpoint(url->host(), quint16(url->port(443)));
    if (!pinned)
        return std::nullopt;
    const auto run = runCurl(curlArguments(address, referer, pinned->address));
    if (!run)
        return std::nullopt;
    const QString &output = *run;
    const qsizetype at = output.lastIndexOf(u"\n__HTTP__"_s);
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const int status = output.mid(at + 9).trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    const qsizetype location = output.lastIndexOf(u"\n__LOCATION__"_s, at);
    if (location < 0)
        return std::nullopt;
    return std::tuple{status, output.left(location), output.mid(location + 13, at - location - 13).trimmed()};
}

} // namespace

std::optional<Page> fetchCurl(const QString &address, const QString &referer)
{
    QString next = address;
    // Hops 0 to 10 allow eleven runs, so ten redirects are followed. The eleventh answer is
    // returned even if it is another redirect.
    for (int hop = 0; hop <= curlHops; ++hop) {
        const auto answer = curlHop(next, referer);
        if (!answer)
            return std::nullopt;
        const auto &[status, body, location] = *answer;
        if (!isRedirect(status) || location.isEmpty() || hop == curlHops)
            return Page{status, body};
        next = location;
    }
    return std::nullopt;
}

// Cuts the configuration object out of the page's script and reads the title and playlists from
// it. A missing level in the JSON reads as an empty object, so it ends as an empty stream list and
// not as an error.
std::optional<Info> parse(const QString &text, const QString &playerURL)
{
    qsizetype at = text.indexOf(u"playerConfig = "_s);
    qsizetype markerLength = 15;
    if (at < 0) {
        at = text.indexOf(u"playerConfig="_s);
        markerLength = 13;
    }
    if (at < 0)
        return std::nullopt;
    const qsizetype open = text.indexOf(u'{', at + markerLength);
    if (open < 0)
        return std::nullopt;

    // Finds the brace that closes the first one, because the JSON parser rejects the script text
    // that follows. Braces inside strings do not count, nor does an escaped quote end a string. In
    // {"t":"a}b","n":{}} the depth goes 1, 2, 1 and the last brace closes.
    qsizetype close = -1;
    int depth = 0;
    bool inString = false, escaped = false;
    for (qsizetype i = open; i < text.size() && close < 0; ++i) {
        const QChar c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (depth == 1)
                close = i;
            else
                --depth;
        }
    }
    if (close < 0)
        return std::nullopt;

    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject config = doc.object();
    const QJsonValue titleValue = config.value(u"video"_s).toObject().value(u"title"_s);
    const QString title = titleValue.isString() ? titleValue.toString() : QString();

    const QJsonObject hls =
        config.value(u"request"_s).toObject().value(u"files"_s).toObject().value(u"hls"_s).toObject();
    const QJsonObject cdns = hls.value(u"cdns"_s).toObject();
    const QJsonValue defaultValue = hls.value(u"default_cdn"_s);
    QStringList names = cdns.keys(); // ascending
    // Moves the default network to the front: keys a, b, c with default b give b, a, c. A default
    // that is not among the keys is ignored.
    if (defaultValue.isString() && names.removeOne(defaultValue.toString()))
        names.prepend(defaultValue.toString());

    QStringList streams;
    for (const QString &name : names) {
        const QJsonValue url = cdns.value(name).toObject().value(u"url"_s);
        if (url.isString() && url.toString().startsWith(u"https://"_s) && !streams.contains(url.toString()))
            streams << url.toString();
    }
    // Keeps the promise that Info::streams is never empty; resolve() can then go on to search for
    // a hash.
    if (streams.isEmpty())
        return std::nullopt;
    return Info{title, streams, playerURL};
}

} // namespace VimeoPlayer

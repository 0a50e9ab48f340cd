/*
 * Fetches a page into memory through CurlSession::perform, whose callbacks fill the body up to a
 * fixed cap; any final status other than 200 becomes an ExtractFailure.
 */
#include "resolver/HTTP.h"

#include "resolver/CurlSession.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/ExtractFailure.h"
#include "sites/SiteLogic.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace HTTP {

namespace {

// The fetcher's settings, made once for the life of the process.
struct Session
{
    int noDataSeconds = 25;
    int totalSeconds = 40;
};

const Session &session()
{
    static std::once_flag once;
    static Session value;
    std::call_once(once, [] {
        CurlSession::ensureGlobalInit();
        value = Session{};
    });
    return value;
}

} // namespace

Response get(const QString &url, const HeaderMap &headers)
{
    if (!SiteLogic::parseURL(url) || !SiteLogic::isPublicHTTPURL(url))
        throw ExtractFailure(Copy::blockedURL);

    CurlSession::Request request;
    request.url = url;
    request.headers = headers;
    // A User-Agent given by the caller wins over the default.
    if (!Headers::has(headers, u"User-Agent"))
        request.headers.insert(u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent));
    request.noDataSeconds = session().noDataSeconds;
    request.totalSeconds = session().totalSeconds;

    Response response;
    request.onBodyStart = [&response](qint64 expected) {
        // The announced length is only a hint, so a huge claim reserves no more than the cap.
        if (expected > 0)
            response.body.reserve(std::min(expected, maxBodyBytes));
    };
    request.onData = [&response](QByteArrayView chunk) {
        // With 10 bytes of room and a chunk of 20, the first 10 are kept and false ends the
        // transfer. perform counts that as success, so the caller gets a shortened body without an
        // error.
        const qsizetype room = maxBodyBytes - response.body.size();
        response.body.append(chunk.first(std::min(room, chunk.size())));
        // One byte past the cap is enough to know the rest is dropped.
        return chunk.size() <= room;
    };
    const CurlSession::Result result = CurlSession::perform(request);
    if (result.status != 200)
        throw ExtractFailure(u"HTTP "_s + QString::number(result.status));
    response.finalURL = result.finalURL.isEmpty() ? url : result.finalURL;
    return response;
}

// The body is read as UTF-8 whatever charset the server declared.
QString text(const QString &url, const HeaderMap &headers) { return QString::fromUtf8(get(url, headers).body); }

} // namespace HTTP

// Xinpianchang: the video page's embedded application data (video id, key,
// play token) and the media API's answer (the video files).

#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/JSONRead.h"
#include "sites/RE.h"
#include "sites/RequestAddresses.h"
#include "sites/SiteLogic.h"
#include "sites/TextScan.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::optional<QJsonValue> applicationData(const QString &html)
{
    // <script id="__NEXT_DATA__"[^>]*>(.*?)</script>, dot-all: any tag that begins so.
    const auto m = TextScan(html).elementViews(
        u"<script id=\"__NEXT_DATA__\"", Qt::CaseSensitive, [](QStringView) { return true; }, u"</script>");
    if (m.isEmpty())
        return std::nullopt;
    static const JSONPick::Shape read{{{"props", {{{"pageProps", {{{"detail", {}}}}}}}}}};
    return SiteParsers::readJSON(m.first().body.toUtf8(), read);
}

// The first of the values that reads as a non-empty text.
std::optional<QString> firstText(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &v : values) {
        if (auto text = SiteParsers::string(v); text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

[[noreturn]] void noVideoData() { throw ExtractFailure(u"在新片場頁面找不到影片資料"_s); }

void collectCovers(const QJsonValue &value, int depth, QStringList &out)
{
    if (depth > 6)
        return;
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QJsonValue v = it.value();
            if (v.isString() && it.key().toLower().contains(u"cover"_s) && SiteLogic::isPublicHTTPURL(v.toString()))
                out.append(v.toString());
            else
                collectCovers(v, depth + 1, out);
        }
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(a.size(), 10); ++i)
            collectCovers(a.at(i), depth + 1, out);
    }
}

} // namespace

QString SiteParsers::xpcWAFMessage() { return u"新片場需要驗證：請先在瀏覽器打開影片滑過驗證後再試"_s; }

QString SiteParsers::xpcTokenMessage() { return u"新片場播放授權已過期，請重新整理頁面後再試"_s; }

XpcMeta SiteParsers::xpcMeta(const QString &html)
{
    const auto data = applicationData(html);
    // Without application data the site served its browser check instead.
    if (!data || !data->isObject())
        throw ExtractFailure(u"新片場頁面被網站的瀏覽器驗證擋下。請在影片頁面上按下載鈕。"_s);
    const QJsonValue props = data->toObject()[u"props"_s];
    const QJsonValue pageProps = props.toObject()[u"pageProps"_s];
    const QJsonValue detailValue = pageProps.toObject()[u"detail"_s];
    if (!props.isObject() || !pageProps.isObject() || !detailValue.isObject())
        noVideoData();
    const QJsonObject detail = detailValue.toObject();
    const QJsonObject video = detail[u"video"_s].toObject();

    const auto vid = firstText(
        {video[u"vid"_s], detail[u"video_library_id"_s], detail[u"media_id"_s], detail[u"vid"_s]});
    if (!vid)
        noVideoData();
    XpcMeta meta;
    meta.vid = *vid;
    meta.appKey = firstText({video[u"appKey"_s]}).value_or(SiteLogic::xpcDefaultAppKey().value_or(QString()));
    meta.title = cleanTitle(string(detail[u"title"_s]));
    meta.token = firstText({video[u"token"_s], detail[u"media_play_token"_s]});
    meta.expiredAt = firstText({video[u"expiredAt"_s], detail[u"media_play_expired_at"_s]});
    return meta;
}

XpcMedia SiteParsers::parseXpcMedia(const QByteArray &answer)
{
    static const JSONPick::Shape read{{
        {"status", {}},
        {"message", {}},
        {"data", {{{"resource", {{{"progressive", {}}, {"hls", {}}}}}, {"title", {}}}}},
    }};
    const auto json = readJSON(answer, read);
    if (!json || !json->isObject())
        throw ExtractFailure(u"新片場 API 回傳格式錯誤"_s);
    const QJsonObject root = json->toObject();
    const QJsonValue data = root[u"data"_s];
    if (intValue(root[u"status"_s]) != 0 || !data.isObject())
        throw ExtractFailure(u"新片場 API 錯誤："_s + string(root[u"message"_s]).value_or(u"未知錯誤"_s));
    const QJsonObject resource = data.toObject()[u"resource"_s].toObject();

    XpcMedia media;
    for (const QJsonValue &element : resource[u"progressive"_s].toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject file = element.toObject();
        const QJsonValue url = file[u"url"_s];
        // The backup address stands in only when the main one is absent, not when it is unusable.
        const bool hasURL = url.isString() || url.isDouble() || url.isBool();
        const QString address = string(hasURL ? url : file[u"backupUrl"_s]).value_or(QString());
        if (SiteLogic::isPublicHTTPURL(address))
            media.progressive.append(DirectFile{intValue(file[u"height"_s]), address});
    }
    std::stable_sort(media.progressive.begin(), media.progressive.end(),
                     [](const DirectFile &a, const DirectFile &b) { return a.height > b.height; });
    const QJsonValue hls = resource[u"hls"_s];
    if (hls.isObject())
        media.hls = string(hls.toObject()[u"url"_s]);
    media.title = cleanTitle(string(data.toObject()[u"title"_s])).value_or(u"新片場"_s);
    return media;
}

QStringList SiteParsers::xpcCoverCandidates(const QString &html)
{
    const auto data = applicationData(html);
    if (!data)
        return {};
    const QJsonValue props = data->toObject()[u"props"_s];
    const QJsonValue pageProps = props.toObject()[u"pageProps"_s];
    if (!data->isObject() || !props.isObject() || !pageProps.isObject())
        return {};
    QStringList out;
    collectCovers(pageProps.toObject()[u"detail"_s], 0, out);
    return out;
}

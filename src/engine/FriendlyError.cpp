#include "engine/FriendlyError.h"
#include "sites/SiteLogic.h"

#include <QStringList>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// The longest raw error line shown, in characters as the user sees them.
constexpr qsizetype longestMessage = 180;

bool containsAny(const QString &text, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *needle : needles)
        if (text.contains(QStringView(needle)))
            return true;
    return false;
}

QString lastLine(const QString &raw)
{
    const QStringList pieces = raw.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        QStringView line(*it);
        while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t' || line.front() == u'\r'))
            line = line.mid(1);
        while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t' || line.back() == u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            return SiteLogic::leftGraphemes(line.toString(), longestMessage);
    }
    return {};
}

} // namespace

QString FriendlyError::message(const QString &raw)
{
    const QString t = raw.toLower();
    if (containsAny(t, {u"javascript runtime", u"signature solving", u"n challenge", u"no supported javascript"}))
        return u"YouTube 需要 JavaScript 執行環境。請安裝 Node.js 後再試一次。"_s;
    if (t.contains(u"operation not permitted") && t.contains(u"cookies"))
        return u"讀不到 Safari 的登入狀態：請到 系統設定 > 隱私權與安全性 > 完整磁碟存取，加入「飛梭」，或在設定改選 Chrome。"_s;
    if (containsAny(t, {u"sign in to confirm", u"login required", u"requested content is not available, rate-limit"}))
        return u"這個內容需要登入。請到設定開啟「使用瀏覽器登入狀態」。"_s;
    if (containsAny(t, {u"private video", u"private account"}) || (t.contains(u"login") && t.contains(u"required")))
        return u"這是私人內容，沒有權限下載。請到設定開啟瀏覽器登入狀態。"_s;
    if (containsAny(t, {u"video unavailable", u"not available"}))
        return u"找不到這個影片，可能已刪除或有地區限制。"_s;
    if (containsAny(t, {u"403", u"forbidden"}))
        return u"網站拒絕下載。可以試試開啟瀏覽器登入狀態。"_s;
    if (containsAny(t, {u"drm", u"protected", u"this video is drm"}))
        return u"這個影片有保護，無法下載。"_s;
    if (t.contains(u"ffmpeg") || (t.contains(u"merge") && t.contains(u"abort")))
        return u"找不到 ffmpeg，無法合併影音。請到設定重新安裝下載工具。"_s;

    const QString line = lastLine(raw);
    return line.isEmpty() ? u"下載失敗，請檢查網路後重試。"_s : line;
}

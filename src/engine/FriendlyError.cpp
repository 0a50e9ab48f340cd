#include "engine/FriendlyError.h"
#include "engine/YtDlpProxy.h"
#include "settings/Copy.h"
#include "sites/SiteLogic.h"

#include <QStringList>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// The longest raw error line shown, in characters as the user sees them.
constexpr qsizetype longestMessage = 180;

// No answer from the network: a failed lookup or connection, or no text at all.
const QString networkAdvice = u"下載失敗，請檢查網路後重試。"_s;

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

// A line of yt-dlp failing to open a browser's cookie store (its traceback's
// last line: the store is missing or cannot be read).
bool storeUnreadable(const QString &lower)
{
    return (lower.contains(u"could not find") && lower.contains(u"cookies database"))
        || ((lower.contains(u"operation not permitted") || lower.contains(u"permission denied"))
            && lower.contains(u"cookies"))
        || lower.contains(u"sqlite3.");
}

// A line of yt-dlp failing to get the key of a browser's cookies from the desktop's keyring.
bool keyringRefused(const QString &lower)
{
    return containsAny(
        lower, {u"secretstorage not available", u"failed to read from keyring", u"kwallet-query", u"networkwallet"});
}

enum class CookieFailure
{
    none,
    store,
    keyring
};

// Decided by the last line: a cookie failure earlier in the text, followed
// by another error, is not what ended the run.
CookieFailure cookieFailure(const QString &raw)
{
    const QString last = lastLine(raw).toLower();
    if (storeUnreadable(last))
        return CookieFailure::store;
    if (!keyringRefused(last))
        return CookieFailure::none;
    for (const QString &line : raw.split(u'\n', Qt::SkipEmptyParts)) {
        const QString lower = line.trimmed().toLower();
        if (!lower.isEmpty() && lower.contains(u"error") && !keyringRefused(lower))
            return CookieFailure::none;
    }
    return CookieFailure::keyring;
}

QString cookieAdvice(CookieFailure failure, CookieBrowser browser)
{
    if (browser == CookieBrowser::none)
        return u"讀不到瀏覽器的登入狀態：請先用這個瀏覽器登入網站，或在設定改選其他瀏覽器。"_s;
    const QString name = CookieBrowsers::title(browser);
    if (failure == CookieFailure::keyring)
        return u"讀不到 "_s + name + u" 的登入狀態：請解鎖桌面的鑰匙圈後再試，或在設定改選其他瀏覽器。"_s;
    return u"讀不到 "_s + name + u" 的登入狀態：請先用 "_s + name + u" 登入網站，或在設定改選其他瀏覽器。"_s;
}

} // namespace

bool FriendlyError::cookiesUnreadable(const QString &raw) { return cookieFailure(raw) != CookieFailure::none; }

QString FriendlyError::message(const QString &raw, CookieBrowser cookies)
{
    const QString t = raw.toLower();
    // The address-checking proxy's own answers say what happened on the road.
    if (t.contains(QString::fromLatin1(YtDlpProxy::refusedReason).toLower()))
        return Copy::blockedURL;
    if (t.contains(QString::fromLatin1(YtDlpProxy::unreachableReason).toLower()))
        return networkAdvice;
    if (containsAny(t, {u"javascript runtime", u"signature solving", u"n challenge", u"no supported javascript"}))
        return u"YouTube 需要 JavaScript 執行環境。請安裝 Node.js 後再試一次。"_s;
    if (const CookieFailure failure = cookieFailure(raw); failure != CookieFailure::none)
        return cookieAdvice(failure, cookies);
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
    return line.isEmpty() ? networkAdvice : line;
}

/*
 * Checks how the raw text of a failed download becomes one short message for the user, and how a
 * speed in bytes per second becomes text. The message tests send raw strings through one function:
 * a table for texts that match a known rule, then a second table and length checks for the
 * fallback used when no rule matches. The expected wordings are constants, so several raw texts
 * can be held to the same message.
 */
#include "engine/FriendlyError.h"
#include "engine/SpeedFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString jsRuntime = u"YouTube 需要 JavaScript 執行環境。請安裝 Node.js 後再試一次。"_s;
const QString safariCookies =
    u"讀不到 Safari 的登入狀態：請到 系統設定 > 隱私權與安全性 > 完整磁碟存取，加入「飛梭」，或在設定改選 Chrome。"_s;
const QString needsLogin = u"這個內容需要登入。請到設定開啟「使用瀏覽器登入狀態」。"_s;
const QString privateContent = u"這是私人內容，沒有權限下載。請到設定開啟瀏覽器登入狀態。"_s;
const QString unavailable = u"找不到這個影片，可能已刪除或有地區限制。"_s;
const QString refused = u"網站拒絕下載。可以試試開啟瀏覽器登入狀態。"_s;
const QString protectedVideo = u"這個影片有保護，無法下載。"_s;
const QString noFfmpeg = u"找不到 ffmpeg，無法合併影音。請到設定重新安裝下載工具。"_s;
// Expected when the raw text has no non-blank line that could be shown.
const QString blank = u"下載失敗，請檢查網路後重試。"_s;

struct Wording
{
    const char *raw;
    QString expected;
};

TEST(FriendlyError, RulesInOrderIgnoringCase)
{
    // The rate-limit text also says "not available", as the country text does, yet it must ask for
    // a login.
    const Wording cases[] = {
        {"ERROR: [youtube] abc: No supported JavaScript runtime could be found", jsRuntime},
        {"WARNING: n challenge solving failed", jsRuntime},
        // rule 1 before rule 8
        {"Signature solving failed; ffmpeg not found", jsRuntime},
        {"ERROR: Operation not permitted while reading Cookies.binarycookies", safariCookies},
        {"ERROR: [youtube] x: Sign In To Confirm you're not a bot", needsLogin},
        {"ERROR: Requested content is not available, rate-limit reached", needsLogin},
        {"ERROR: [youtube] x: Private video. Sign in if you've been granted access to this video", privateContent},
        {"This account is a Private Account", privateContent},
        {"ERROR: a login is required for this", privateContent},
        {"ERROR: [youtube] x: Video unavailable", unavailable},
        {"This content is not available in your country", unavailable},
        {"ERROR: unable to download video data: HTTP Error 403: Forbidden", refused},
        {"ERROR: This video is DRM protected", protectedVideo},
        {"ERROR: Postprocessing: ffmpeg not found", noFfmpeg},
        {"Merge of the streams was aborted", noFfmpeg},
    };
    for (const Wording &c : cases)
        EXPECT_EQ(FriendlyError::message(QString::fromUtf8(c.raw)), c.expected) << c.raw;
}

TEST(FriendlyError, FallbackIsTheLastNonBlankLine)
{
    const QString long200(200, u'x');
    const QString long180(180, u'y');
    // A family emoji is one user-perceived character of several code units.
    const QString family = u"👨‍👩‍👧"_s;
    const Wording cases[] = {
        // "operation not permitted" alone is no Safari cookie problem
        {"copy failed\nOperation not permitted", u"Operation not permitted"_s},
        {"first line\n\n   last line  \t\r\n  \n", u"last line"_s},
        {"", blank},
        {" \n\t\n", blank},
    };
    for (const Wording &c : cases)
        EXPECT_EQ(FriendlyError::message(QString::fromUtf8(c.raw)), c.expected) << c.raw;
    // The last line is cut to its first 180 characters, so 200 give 180.
    EXPECT_EQ(FriendlyError::message(u"x\n"_s + long200), long200.left(180));
    EXPECT_EQ(FriendlyError::message(long180), long180);
    // The limit counts user-perceived characters: 181 families give 180 whole ones, though each
    // takes 8 UTF-16 units.
    EXPECT_EQ(FriendlyError::message(family.repeated(181)), family.repeated(180));
}

TEST(SpeedFormat, DecimalUnits)
{
    // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000 and
    // rounds to "1000 KB/s".
    const struct
    {
        double speed;
        const char *text;
    } cases[] = {
        {1'500'000, "1.5 MB/s"},
        {1'000'000, "1.0 MB/s"},
        {999'999, "1000 KB/s"},
        {1000, "1 KB/s"},
        {1499, "1 KB/s"},
        {512, "512 B/s"},
        {1.6, "2 B/s"},
        {1, ""},
        {0, ""},
        {-5, ""},
        {std::nan(""), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpeedFormat::text(c.speed), QString::fromLatin1(c.text)) << c.speed;
}

} // namespace

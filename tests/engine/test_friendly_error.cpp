#include "engine/FriendlyError.h"
#include "engine/SpeedFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString jsRuntime = u"YouTube 需要 JavaScript 執行環境。請安裝 Node.js 後再試一次。"_s;
// Said without a browser: the caller did not say whose cookies were read.
const QString unreadableCookies = u"讀不到瀏覽器的登入狀態：請先用這個瀏覽器登入網站，或在設定改選其他瀏覽器。"_s;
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
    const Wording cases[] = {
        {"ERROR: [youtube] abc: No supported JavaScript runtime could be found", jsRuntime},
        {"WARNING: n challenge solving failed", jsRuntime},
        // rule 1 before rule 8
        {"Signature solving failed; ffmpeg not found", jsRuntime},
        {"ERROR: Operation not permitted while reading Cookies.binarycookies", unreadableCookies},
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

// yt-dlp's own lines when it cannot read a browser's cookies on Linux name the
// browser the run asked for and what to do; a cookie line followed by another
// failure is not what ended the run.
TEST(FriendlyError, CookieReadingFailuresNameTheBrowser)
{
    const QString firefoxStore = u"讀不到 Firefox 的登入狀態：請先用 Firefox 登入網站，或在設定改選其他瀏覽器。"_s;
    const QString chromeStore = u"讀不到 Chrome 的登入狀態：請先用 Chrome 登入網站，或在設定改選其他瀏覽器。"_s;
    const QString chromeKeyring = u"讀不到 Chrome 的登入狀態：請解鎖桌面的鑰匙圈後再試，或在設定改選其他瀏覽器。"_s;
    const struct
    {
        const char *raw;
        CookieBrowser browser;
        QString expected;
        bool unreadable;
    } cases[] = {
        {"    raise FileNotFoundError(f'could not find firefox cookies database in {search_root}')\n"
         "FileNotFoundError: could not find firefox cookies database in /home/u/.mozilla/firefox",
         CookieBrowser::firefox, firefoxStore, true},
        {"FileNotFoundError: could not find chrome cookies database in \"/home/u/.config/google-chrome\"",
         CookieBrowser::chrome, chromeStore, true},
        {"PermissionError: [Errno 13] Permission denied: '/home/u/.config/google-chrome/Default/Cookies'",
         CookieBrowser::chrome, chromeStore, true},
        {"sqlite3.DatabaseError: file is not a database", CookieBrowser::firefox, firefoxStore, true},
        {"ERROR: secretstorage not available No module named 'secretstorage'", CookieBrowser::chrome, chromeKeyring,
         true},
        {"ERROR: failed to read from keyring", CookieBrowser::chrome, chromeKeyring, true},
        // The keyring was refused, but the run ended on something else.
        {"ERROR: failed to read from keyring\nERROR: [youtube] x: Video unavailable", CookieBrowser::chrome,
         unavailable, false},
        {"FileNotFoundError: could not find firefox cookies database in /h\nERROR: HTTP Error 403: Forbidden",
         CookieBrowser::firefox, refused, false},
        {"ERROR: unable to download video data: HTTP Error 403: Forbidden", CookieBrowser::firefox, refused, false},
    };
    for (const auto &c : cases) {
        const QString raw = QString::fromUtf8(c.raw);
        EXPECT_EQ(FriendlyError::message(raw, c.browser), c.expected) << c.raw;
        EXPECT_EQ(FriendlyError::cookiesUnreadable(raw), c.unreadable) << c.raw;
    }
}

// The address-checking proxy's answers, as yt-dlp repeats them: a refused
// address is the application's own refusal text, a name that does not
// resolve or a site that cannot be reached the network text, never the
// site-refused advice of a plain 403.
TEST(FriendlyError, ProxyAnswersTellTheCause)
{
    const QString blocked = u"這個網址不能下載。"_s;
    const Wording cases[] = {
        {"ERROR: [generic] Unable to download webpage: <urlopen error Tunnel connection failed: 403 Vandrel proxy "
         "refused the address> (caused by URLError(OSError('Tunnel connection failed: 403 Vandrel proxy refused the "
         "address')))",
         blocked},
        {"ERROR: [generic] Unable to download webpage: HTTP Error 403: Vandrel proxy refused the address", blocked},
        {"ERROR: [generic] Unable to download webpage: <urlopen error Tunnel connection failed: 502 Vandrel proxy "
         "could not reach the site>",
         blank},
        {"ERROR: unable to download video data: HTTP Error 502: Vandrel proxy could not reach the site", blank},
    };
    for (const Wording &c : cases)
        EXPECT_EQ(FriendlyError::message(QString::fromUtf8(c.raw)), c.expected) << c.raw;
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

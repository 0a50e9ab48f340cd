#include "BuildConfig.h"
#include "sites/BrowserHeaders.h"
#include "sites/RequestAddresses.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RequestAddresses, UrlEncodeAll)
{
    const std::pair<QString, QString> cases[] = {
        {u"aZ09-._~"_s, u"aZ09-._~"_s},
        {u"a b/c?d=e&f"_s, u"a%20b%2Fc%3Fd%3De%26f"_s},
        // Letters and digits of every script stay as they are.
        {u"影片٣é"_s, u"影片٣é"_s},
        {u"😀+"_s, u"%F0%9F%98%80%2B"_s},
        {u""_s, u""_s},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::urlEncodeAll(in), out) << in.toStdString();

    // A lone surrogate cannot be encoded: the text comes back unchanged.
    const QString broken = u"a b"_s + QChar(0xD800);
    EXPECT_EQ(SiteLogic::urlEncodeAll(broken), broken);
}

TEST(RequestAddresses, CanonicalPages)
{
    EXPECT_EQ(SiteLogic::igPostURL(u"C0ab"_s), u"https://www.instagram.com/p/C0ab/"_s);
    EXPECT_EQ(SiteLogic::tvcfPlayURL(u"A1b"_s), u"https://tvcf.co.kr/play/A1b"_s);
    EXPECT_EQ(SiteLogic::pinterestResourceURL(u"123456"_s),
              u"https://www.pinterest.com/resource/PinResource/get/?source_url=%2Fpin%2F123456%2F"
              "&data=%7B%22options%22%3A%7B%22id%22%3A%22123456%22%2C%22field_set_key%22%3A%22detailed%22%7D%7D"_s);
}

TEST(RequestAddresses, ThreadsPageURLs)
{
    struct Case
    {
        QString user;
        std::optional<QString> hint;
        QStringList want;
    };
    const Case cases[] = {
        {u"@a.b"_s,
         std::nullopt,
         {u"https://www.threads.com/@a.b/post/C1"_s, u"https://www.threads.net/@a.b/post/C1"_s}},
        {u"a.b"_s, u""_s, {u"https://www.threads.com/@a.b/post/C1"_s, u"https://www.threads.net/@a.b/post/C1"_s}},
        {u"@a"_s,
         u"www.threads.com"_s,
         {u"https://www.threads.com/@a/post/C1"_s, u"https://www.threads.net/@a/post/C1"_s}},
        {u"@a"_s,
         u"threads.net"_s,
         {u"https://threads.net/@a/post/C1"_s, u"https://www.threads.com/@a/post/C1"_s,
          u"https://www.threads.net/@a/post/C1"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLogic::threadsPageURLs(c.user, u"C1"_s, c.hint), c.want) << c.hint.value_or(u"-"_s).toStdString();
}

TEST(RequestAddresses, XpcAPIURL)
{
    const QString base = u"https://mod-api.xinpianchang.com/mod/api/v2/media/"_s;
    const QString key = SiteLogic::xpcDefaultAppKey().value_or(QString());
    const std::optional<QString> none;
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_s, u"k1"_s, none, none), base + u"a123?appKey=k1"_s);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_s, u""_s, none, none), base + u"a123?appKey="_s + key);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_s, u"k1"_s, u""_s, u"99"_s), base + u"a123?appKey=k1"_s);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_s, u"k1"_s, none, u"99"_s), base + u"a123?appKey=k1"_s);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_s, u"k1"_s, u"t/1"_s, none),
              base + u"a123?appKey=k1&token=t%2F1&extend=userInfo,userStatus"_s);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a 1"_s, u"k&1"_s, u"t"_s, u"99"_s),
              base + u"a%201?appKey=k%261&token=t&expiredAt=99&extend=userInfo,userStatus"_s);
}

TEST(RequestAddresses, DefaultAppKeyComesFromConfiguration)
{
    const QString configured = QString::fromUtf8(VANDREL_XPC_APP_KEY);
    const bool wellFormed = configured.size() == 17 && std::all_of(configured.begin(), configured.end(), [](QChar c) {
                                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                            });
    EXPECT_EQ(SiteLogic::xpcDefaultAppKey(), wellFormed ? std::optional(configured) : std::nullopt);
}

TEST(BrowserHeaders, NavHeaders)
{
    const QMap<QString, QString> fixed{
        {u"User-Agent"_s,
         u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0.0.0 Safari/537.36"_s},
        {u"Accept"_s, u"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"_s},
        {u"Accept-Language"_s, u"zh-TW,zh;q=0.9,en;q=0.8"_s},
        {u"Upgrade-Insecure-Requests"_s, u"1"_s},
        {u"Sec-Fetch-Dest"_s, u"document"_s},
        {u"Sec-Fetch-Mode"_s, u"navigate"_s},
        {u"Sec-Fetch-Site"_s, u"none"_s},
        {u"Sec-Fetch-User"_s, u"?1"_s},
    };
    EXPECT_EQ(SiteLogic::navHeaders(), fixed);

    auto withBoth = fixed;
    withBoth.insert(u"Referer"_s, u"https://www.instagram.com/"_s);
    withBoth.insert(u"Cookie"_s, u"a=1"_s);
    EXPECT_EQ(SiteLogic::navHeaders(u"https://www.instagram.com/"_s, u"a=1"_s), withBoth);

    // An empty referer is still sent; an empty cookie is not.
    auto emptyReferer = fixed;
    emptyReferer.insert(u"Referer"_s, u""_s);
    EXPECT_EQ(SiteLogic::navHeaders(u""_s, u""_s), emptyReferer);
}

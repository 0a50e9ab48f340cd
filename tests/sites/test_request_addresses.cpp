#include "BuildConfig.h"
#include "sites/BrowserHeaders.h"
#include "sites/RequestAddresses.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

TEST(RequestAddresses, UrlEncodeAll)
{
    const std::pair<QString, QString> cases[] = {
        {u"aZ09-._~"_qs, u"aZ09-._~"_qs},
        {u"a b/c?d=e&f"_qs, u"a%20b%2Fc%3Fd%3De%26f"_qs},
        // Letters and digits of every script stay as they are.
        {u"影片٣é"_qs, u"影片٣é"_qs},
        {u"😀+"_qs, u"%F0%9F%98%80%2B"_qs},
        {u""_qs, u""_qs},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::urlEncodeAll(in), out) << in.toStdString();

    // A lone surrogate cannot be encoded: the text comes back unchanged.
    const QString broken = u"a b"_qs + QChar(0xD800);
    EXPECT_EQ(SiteLogic::urlEncodeAll(broken), broken);
}

TEST(RequestAddresses, CanonicalPages)
{
    EXPECT_EQ(SiteLogic::igPostURL(u"C0ab"_qs), u"https://www.instagram.com/p/C0ab/"_qs);
    EXPECT_EQ(SiteLogic::tvcfPlayURL(u"A1b"_qs), u"https://tvcf.co.kr/play/A1b"_qs);
    EXPECT_EQ(SiteLogic::pinterestResourceURL(u"123456"_qs),
              u"https://www.pinterest.com/resource/PinResource/get/?source_url=%2Fpin%2F123456%2F"
              "&data=%7B%22options%22%3A%7B%22id%22%3A%22123456%22%2C%22field_set_key%22%3A%22detailed%22%7D%7D"_qs);
}

TEST(RequestAddresses, ThreadsPageURLs)
{
    struct Case {
        QString user;
        std::optional<QString> hint;
        QStringList want;
    };
    const Case cases[] = {
        {u"@a.b"_qs, std::nullopt, {u"https://www.threads.com/@a.b/post/C1"_qs, u"https://www.threads.net/@a.b/post/C1"_qs}},
        {u"a.b"_qs, u""_qs, {u"https://www.threads.com/@a.b/post/C1"_qs, u"https://www.threads.net/@a.b/post/C1"_qs}},
        {u"@a"_qs, u"www.threads.com"_qs, {u"https://www.threads.com/@a/post/C1"_qs, u"https://www.threads.net/@a/post/C1"_qs}},
        {u"@a"_qs, u"threads.net"_qs,
         {u"https://threads.net/@a/post/C1"_qs, u"https://www.threads.com/@a/post/C1"_qs,
          u"https://www.threads.net/@a/post/C1"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLogic::threadsPageURLs(c.user, u"C1"_qs, c.hint), c.want) << c.hint.value_or(u"-"_qs).toStdString();
}

TEST(RequestAddresses, XpcAPIURL)
{
    const QString base = u"https://mod-api.xinpianchang.com/mod/api/v2/media/"_qs;
    const QString key = SiteLogic::xpcDefaultAppKey().value_or(QString());
    const std::optional<QString> none;
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_qs, u"k1"_qs, none, none), base + u"a123?appKey=k1"_qs);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_qs, u""_qs, none, none), base + u"a123?appKey="_qs + key);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_qs, u"k1"_qs, u""_qs, u"99"_qs), base + u"a123?appKey=k1"_qs);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_qs, u"k1"_qs, none, u"99"_qs), base + u"a123?appKey=k1"_qs);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a123"_qs, u"k1"_qs, u"t/1"_qs, none),
              base + u"a123?appKey=k1&token=t%2F1&extend=userInfo,userStatus"_qs);
    EXPECT_EQ(SiteLogic::xpcAPIURL(u"a 1"_qs, u"k&1"_qs, u"t"_qs, u"99"_qs),
              base + u"a%201?appKey=k%261&token=t&expiredAt=99&extend=userInfo,userStatus"_qs);
}

TEST(RequestAddresses, DefaultAppKeyComesFromConfiguration)
{
    const QString configured = QString::fromUtf8(VANDREL_XPC_APP_KEY);
    const bool wellFormed = configured.size() == 17
        && std::all_of(configured.begin(), configured.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
    EXPECT_EQ(SiteLogic::xpcDefaultAppKey(), wellFormed ? std::optional(configured) : std::nullopt);
}

TEST(BrowserHeaders, NavHeaders)
{
    const QMap<QString, QString> fixed{
        {u"User-Agent"_qs,
         u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0.0.0 Safari/537.36"_qs},
        {u"Accept"_qs, u"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"_qs},
        {u"Accept-Language"_qs, u"zh-TW,zh;q=0.9,en;q=0.8"_qs},
        {u"Upgrade-Insecure-Requests"_qs, u"1"_qs},
        {u"Sec-Fetch-Dest"_qs, u"document"_qs},
        {u"Sec-Fetch-Mode"_qs, u"navigate"_qs},
        {u"Sec-Fetch-Site"_qs, u"none"_qs},
        {u"Sec-Fetch-User"_qs, u"?1"_qs},
    };
    EXPECT_EQ(SiteLogic::navHeaders(), fixed);

    auto withBoth = fixed;
    withBoth.insert(u"Referer"_qs, u"https://www.instagram.com/"_qs);
    withBoth.insert(u"Cookie"_qs, u"a=1"_qs);
    EXPECT_EQ(SiteLogic::navHeaders(u"https://www.instagram.com/"_qs, u"a=1"_qs), withBoth);

    // An empty referer is still sent; an empty cookie is not.
    auto emptyReferer = fixed;
    emptyReferer.insert(u"Referer"_qs, u""_qs);
    EXPECT_EQ(SiteLogic::navHeaders(u""_qs, u""_qs), emptyReferer);
}

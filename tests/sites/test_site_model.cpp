#include "sites/RE.h"
#include "sites/Site.h"
#include "sites/SiteLogic.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SiteModel, RawValuesRoundTrip)
{
    for (Site s : {Site::youtube, Site::x, Site::instagram, Site::vimeo, Site::xpc, Site::tvcf, Site::pinterest,
                   Site::threads, Site::facebook, Site::generic})
        EXPECT_EQ(siteFromRaw(rawValue(s)), s);
    EXPECT_EQ(siteFromRaw(u"YouTube"_s), std::nullopt);
    EXPECT_EQ(intentFromRaw(u"post"_s), DownloadIntent::post);
    EXPECT_EQ(rawValue(DownloadIntent::image), u"image"_s);
    EXPECT_EQ(mediaKindFromRaw(u"Video"_s), std::nullopt);
    EXPECT_EQ(SiteNames::of(Site::xpc), u"新片場"_s);
    EXPECT_EQ(SiteNames::of(Site::generic), u"網頁"_s);
}

TEST(SiteModel, RawValuesAreTheExactCaseNames)
{
    const std::pair<Site, const char *> sites[] = {
        {Site::youtube, "youtube"},
        {Site::x, "x"},
        {Site::instagram, "instagram"},
        {Site::vimeo, "vimeo"},
        {Site::xpc, "xpc"},
        {Site::tvcf, "tvcf"},
        {Site::pinterest, "pinterest"},
        {Site::threads, "threads"},
        {Site::facebook, "facebook"},
        {Site::generic, "generic"},
    };
    for (const auto &[site, raw] : sites)
        EXPECT_EQ(rawValue(site), QLatin1String(raw));
    EXPECT_EQ(rawValue(MediaKind::video), u"video"_s);
    EXPECT_EQ(rawValue(DownloadIntent::post), u"post"_s);
    // Only the bare name: no scope, blanks or number stand for a case.
    for (const QString &text : {u"Site::youtube"_s, u"SiteModel::Site::youtube"_s, u" youtube"_s, u"0"_s, u""_s})
        EXPECT_EQ(siteFromRaw(text), std::nullopt) << text.toStdString();
    EXPECT_EQ(mediaKindFromRaw(u"MediaKind::image"_s), std::nullopt);
    EXPECT_EQ(intentFromRaw(u"2"_s), std::nullopt);
}

TEST(SiteModel, DetectSite)
{
    const std::pair<const char *, Site> cases[] = {
        {"https://youtu.be/dQw4w9WgXcQ", Site::youtube},
        {"https://WWW.YOUTUBE.COM/watch?v=x", Site::youtube},
        {"https://m.youtube.com/shorts/x", Site::youtube},
        {"https://notyoutube.com/watch", Site::generic},
        {"https://www.youtube-nocookie.com/embed/x", Site::youtube},
        {"https://fakeyoutube-nocookie.com/embed/x", Site::youtube},
        {"https://x.com/a/status/1", Site::x},
        {"https://mobile.twitter.com/a/status/1", Site::x},
        {"https://www.instagram.com/p/abc/", Site::instagram},
        {"https://vimeo.com/123", Site::vimeo},
        {"https://player.vimeo.com/video/123", Site::vimeo},
        {"https://www.xinpianchang.com/a123", Site::xpc},
        {"https://tvcf.co.kr/YCf/V.asp", Site::tvcf},
        {"https://pin.it/abc", Site::pinterest},
        {"https://www.pinterest.com/pin/1/", Site::pinterest},
        {"https://pinterest.de/pin/1/", Site::pinterest},
        {"https://uk.pinterest.co.uk/pin/1/", Site::pinterest},
        {"https://br.pinterest.com.au/pin/1/", Site::pinterest},
        {"https://pinterest.info/pin/1/", Site::generic},
        {"https://www.threads.net/@a/post/x", Site::threads},
        {"https://www.threads.com/@a/post/x", Site::threads},
        {"https://fb.watch/abc/", Site::facebook},
        {"https://m.facebook.com/watch?v=1", Site::facebook},
        {"https://fb.com/x", Site::facebook},
        {"https://example.com/", Site::generic},
        {"not a url", Site::generic},
        {"mailto:someone@example.com", Site::generic},
        {"", Site::generic},
    };
    for (const auto &[link, site] : cases)
        EXPECT_EQ(SiteLogic::detectSite(QString::fromUtf8(link)), site) << link;
}

TEST(SiteModel, HostOf)
{
    EXPECT_EQ(SiteLogic::hostOf(u"https://WWW.Example.COM/a"_s), u"www.example.com"_s);
    EXPECT_EQ(SiteLogic::hostOf(u"mailto:a@b.c"_s), std::nullopt);
    EXPECT_EQ(SiteLogic::hostOf(u""_s), std::nullopt);
}

TEST(SiteModel, PublicAddressTest)
{
    const char *notPublic[] = {
        "ftp://example.com/a",
        "https://example.com/a b",
        "https://localhost/",
        "http://a.localhost/",
        "http://printer.local/",
        "http://db.internal/",
        "http://0.0.0.0/",
        "http://10.1.2.3/",
        "http://127.0.0.1/",
        "http://100.64.0.1/",
        "http://169.254.1.1/",
        "http://172.16.0.1/",
        "http://172.31.255.255/",
        "http://192.168.1.1/",
        "http://224.0.0.1/",
        "http://255.255.255.255/",
        "http://[::1]/",
        "http://[0:0:0:0:0:0:0:1]/",
        "http://[fe80::1]/",
        "http://[fd00::1]/",
        "example.com/path",
        "https://",
        "",
    };
    for (const char *link : notPublic)
        EXPECT_FALSE(SiteLogic::isPublicHTTPURL(QString::fromUtf8(link))) << link;

    const char *isPublic[] = {
        "http://100.63.255.255/", "http://100.128.0.1/",   "http://169.253.0.1/",      "http://172.15.0.1/",
        "http://172.32.0.1/",     "http://192.169.0.1/",   "http://223.255.255.255/",  "https://fcbarcelona.com/",
        "https://fdic.gov/",      "HTTPS://Example.com/a", "https://example.com/a\tb",
    };
    for (const char *link : isPublic)
        EXPECT_TRUE(SiteLogic::isPublicHTTPURL(QString::fromUtf8(link))) << link;

    // Every literal form of the machine itself, its links and the reserved
    // ranges, and IPv6 forms that carry a private IPv4 address inside.
    const char *notPublicForms[] = {
        "http://LOCALHOST/",
        "http://LocalHost./",
        "http://localhost./",
        "http://a.localhost./",
        "http://127.0.0.1./",
        "http://[::]/",
        "http://[::ffff:127.0.0.1]/",
        "http://[::ffff:7f00:1]/",
        "http://[::ffff:10.0.0.1]/",
        "http://[::127.0.0.1]/",
        "http://[::8.8.8.8]/",
        "http://[fe80::1]/",
        "http://[fe90::1]/",
        "http://[febf::1]/",
        "http://[fec0::1]/",
        "http://[feff::1]/",
        "http://[ff02::1]/",
        "http://[ff0e::1]/",
        "http://[fc00::1]/",
        "http://[64:ff9b::127.0.0.1]/",
        "http://[64:ff9b::a00:1]/",
        "http://[2002:7f00:1::]/",
        "http://[2002:c0a8:101::1]/",
        "http://198.18.0.1/",
        "http://198.19.255.255/",
        "http://192.0.0.1/",
        "http://192.0.0.255/",
        // A user or password in the address would go out as credentials.
        "https://user:pass@example.com/",
        "https://user@example.com/",
        "https://@example.com/",
        "https://:@example.com/",
        "https://a@b@example.com/",
    };
    for (const char *link : notPublicForms)
        EXPECT_FALSE(SiteLogic::isPublicHTTPURL(QString::fromUtf8(link))) << link;
    const char *publicForms[] = {
        "http://[2001:4860:4860::8888]/",
        "http://[::ffff:8.8.8.8]/",
        "http://[64:ff9b::8.8.8.8]/",
        "http://[2002:808:808::1]/",
        "http://[fe7f::1]/",
        "http://198.17.255.255/",
        "http://198.20.0.1/",
        "http://192.0.1.1/",
        "http://192.1.0.1/",
        "https://example.com./",
    };
    for (const char *link : publicForms)
        EXPECT_TRUE(SiteLogic::isPublicHTTPURL(QString::fromUtf8(link))) << link;

    // A piece above 255 makes the host a name, not an address.
    EXPECT_FALSE(SiteLogic::isPrivateOrLocalIP(u"10.1.2.256"_s));
    EXPECT_TRUE(SiteLogic::isPrivateOrLocalIP(u"+10.1.2.3"_s));
    EXPECT_FALSE(SiteLogic::isPrivateOrLocalIP(u"fcbarcelona.com"_s));
}

TEST(SiteModel, PublicAddressLengthCountsUserPerceivedCharacters)
{
    const QString base = u"https://example.com/"_s;
    const QString exact = base + QString(4000 - base.size(), u'a');
    EXPECT_TRUE(SiteLogic::isPublicHTTPURL(exact));
    EXPECT_FALSE(SiteLogic::isPublicHTTPURL(exact + u'a'));
    // Each "e" + combining acute is one character though two UTF-16 units.
    QString accents;
    for (int i = 0; i < 3000; ++i)
        accents += u"e\u0301"_s;
    EXPECT_TRUE(SiteLogic::isPublicHTTPURL(base + accents));
}

TEST(RegularExpressions, Semantics)
{
    EXPECT_TRUE(RE::matches(u"\\w+"_s, u"中文"_s));
    EXPECT_TRUE(RE::matches(u"^\\d$"_s, u"٣"_s));
    EXPECT_FALSE(RE::matches(u"([a"_s, u"[a"_s));
    EXPECT_EQ(RE::first(u"([a"_s, u"[a"_s), std::nullopt);
    EXPECT_TRUE(RE::all(u"(("_s, u"x"_s).isEmpty());

    const auto m = RE::first(u"(a)(x)?(b)"_s, u"zab"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (QStringList{u"ab"_s, u"a"_s, u""_s, u"b"_s}));

    EXPECT_FALSE(RE::matches(u"A.B"_s, u"a\nb"_s));
    EXPECT_TRUE(RE::matches(u"A.B"_s, u"a\nb"_s, RE::caseInsensitive | RE::dotAll));

    const auto all = RE::all(u"(\\d)"_s, u"a1b2c3"_s);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2], (QStringList{u"3"_s, u"3"_s}));
}

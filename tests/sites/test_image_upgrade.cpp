#include "sites/ImageRules.h"
#include "sites/ImageUpgrade.h"

#include <QRegularExpression>

#include <cstring>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of a table. The last test of the file declares a local type of the same name, which
// hides this one there.
struct Case
{
    const char *address;
    // An empty list means the address gets no candidates, not even itself. An address that is
    // accepted but has no larger form gives a list of one.
    QStringList expected;
};

// The array behind the initializer list lives until the call ends, so the rows can be read by
// reference here but must not be kept.
void expectUpgrades(const std::initializer_list<Case> &cases)
{
    // EXPECT lets the rows after a failing one still run. The address is streamed because the
    // reported source line is the same for every row.
    for (const Case &c : cases)
        EXPECT_EQ(SiteLogic::upgradeImageURL(QString::fromUtf8(c.address)), c.expected) << c.address;
}

} // namespace

// A media name loses its extension, which moves into the format item: F1abc-D_x.png gives
// format=png at name=orig, then at 4096x4096, then the input. With no extension the format is jpg.
// For webp, jpg and png are tried first at orig, and 4096x4096 is asked for in jpg alone. Built
// addresses write the format in lower case, while the last entry keeps the input's WEBP. Profile
// pictures lose _normal or _400x400, and a banner trades its last path segment for 1500x500.
TEST(ImageUpgrade, XMediaProfilesAndBanners)
{
    expectUpgrades({
        {"https://pbs.twimg.com/media/F1abc-D_x.png",
         {u"https://pbs.twimg.com/media/F1abc-D_x?format=png&name=orig"_s,
          u"https://pbs.twimg.com/media/F1abc-D_x?format=png&name=4096x4096"_s,
          u"https://pbs.twimg.com/media/F1abc-D_x.png"_s}},
        {"https://pbs.twimg.com/media/F1abc",
         {u"https://pbs.twimg.com/media/F1abc?format=jpg&name=orig"_s,
          u"https://pbs.twimg.com/media/F1abc?format=jpg&name=4096x4096"_s, u"https://pbs.twimg.com/media/F1abc"_s}},
        {"https://pbs.twimg.com/media/F1abc?format=WEBP&name=small",
         {u"https://pbs.twimg.com/media/F1abc?format=jpg&name=orig"_s,
          u"https://pbs.twimg.com/media/F1abc?format=png&name=orig"_s,
          u"https://pbs.twimg.com/media/F1abc?format=webp&name=orig"_s,
          u"https://pbs.twimg.com/media/F1abc?format=jpg&name=4096x4096"_s,
          u"https://pbs.twimg.com/media/F1abc?format=WEBP&name=small"_s}},
        {"https://pbs.twimg.com/media/F1abc.jpg:large",
         {u"https://pbs.twimg.com/media/F1abc?format=jpg&name=orig"_s,
          u"https://pbs.twimg.com/media/F1abc?format=jpg&name=4096x4096"_s,
          u"https://pbs.twimg.com/media/F1abc.jpg:large"_s}},
        {"https://pbs.twimg.com/profile_images/1234/ab_cd_normal.jpg",
         {u"https://pbs.twimg.com/profile_images/1234/ab_cd.jpg"_s,
          u"https://pbs.twimg.com/profile_images/1234/ab_cd_normal.jpg"_s}},
        // The generic width-by-height rule stays off the X media host.
        {"https://pbs.twimg.com/profile_images/1234/ab_400x400.jpg",
         {u"https://pbs.twimg.com/profile_images/1234/ab.jpg"_s,
          u"https://pbs.twimg.com/profile_images/1234/ab_400x400.jpg"_s}},
        {"https://pbs.twimg.com/profile_banners/123/456/600x200",
         {u"https://pbs.twimg.com/profile_banners/123/456/1500x500"_s,
          u"https://pbs.twimg.com/profile_banners/123/456/600x200"_s}},
        {"https://pbs.twimg.com/card_img/1/abc", {u"https://pbs.twimg.com/card_img/1/abc"_s}},
    });
}

// The size segment becomes originals, tried with the input's own extension first and then the rest
// of jpg, png, gif and webp in that order, so a .PNG input gives png, jpg, gif, webp. One 736x
// address with the own extension follows, then the input untouched. The avatar row has no such
// path and also keeps its _75x75, so the generic size rule leaves this host alone. The
// notpinimg.com row requires the domain to match at a dot, not as a bare ending.
TEST(ImageUpgrade, Pinterest)
{
    expectUpgrades({
        {"https://i.pinimg.com/236x/ab/cd/ef/abcdef0123.jpg",
         {u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.jpg"_s,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.png"_s,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.gif"_s,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.webp"_s,
          u"https://i.pinimg.com/736x/ab/cd/ef/abcdef0123.jpg"_s,
          u"https://i.pinimg.com/236x/ab/cd/ef/abcdef0123.jpg"_s}},
        // Any image server of the domain; the path is read in lower case.
        {"https://s-media-cache-ak0.pinimg.com/564x_RS/AB/CD/EF/ABCDEF.PNG",
         {u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.png"_s,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.jpg"_s,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.gif"_s,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.webp"_s, u"https://i.pinimg.com/736x/ab/cd/ef/abcdef.png"_s,
          u"https://s-media-cache-ak0.pinimg.com/564x_RS/AB/CD/EF/ABCDEF.PNG"_s}},
        {"https://i.pinimg.com/avatars/user_75x75.jpg", {u"https://i.pinimg.com/avatars/user_75x75.jpg"_s}},
        {"https://notpinimg.com/236x/ab/cd/ef/abcdef.jpg", {u"https://notpinimg.com/236x/ab/cd/ef/abcdef.jpg"_s}},
    });
    // Called directly, the Pinterest rule answers a foreign host with an empty list, whereas
    // upgradeImageURL still returns the address itself for such a host.
    EXPECT_TRUE(SiteLogic::pinterestImageCandidates(u"https://example.com/236x/ab/cd/ef/abcdef.jpg"_s).isEmpty());
}

// A Wikimedia thumbnail drops two path segments, "thumb" and the trailing 320px-Example.jpg, which
// leaves the path of the full file. The query goes too, but the fragment #top stays. For Google
// the options after "=" are replaced as a whole by s0; an address without options gets nothing
// added.
TEST(ImageUpgrade, WikimediaAndGoogle)
{
    expectUpgrades({
        {"https://upload.wikimedia.org/wikipedia/commons/thumb/a/a9/Example.jpg/320px-Example.jpg?x=1#top",
         {u"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg#top"_s,
          u"https://upload.wikimedia.org/wikipedia/commons/thumb/a/a9/Example.jpg/320px-Example.jpg?x=1#top"_s}},
        {"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg",
         {u"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg"_s}},
        {"https://lh3.googleusercontent.com/pw/AbCdEf=w200-h100-k",
         {u"https://lh3.googleusercontent.com/pw/AbCdEf=s0"_s,
          u"https://lh3.googleusercontent.com/pw/AbCdEf=w200-h100-k"_s}},
        {"https://lh3.googleusercontent.com/pw/AbCdEf", {u"https://lh3.googleusercontent.com/pw/AbCdEf"_s}},
    });
}

// Up to three candidates come before the input. The size letter in front of the extension becomes
// o (123_456_s to 123_456_o) with the query kept; then the stp item is removed; then stp stays but
// loses its size token, dst-jpg_s640x640 becoming dst-jpg. Other query items survive in each form.
// The Instagram abc.jpg has no size letter and so no _o candidate, and its stp keeps e35 and
// sh0.08 while p1080x1080 goes.
TEST(ImageUpgrade, FacebookAndInstagram)
{
    expectUpgrades({
        {"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg_s640x640&_nc_cat=1",
         {u"https://scontent.xx.fbcdn.net/v/t1/123_456_o.jpg?stp=dst-jpg_s640x640&_nc_cat=1"_s,
          u"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?_nc_cat=1"_s,
          u"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg&_nc_cat=1"_s,
          u"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg_s640x640&_nc_cat=1"_s}},
        {"https://instagram.fxyz1-1.fna.fbcdn.net/v/123_n.webp?_nc_ht=x",
         {u"https://instagram.fxyz1-1.fna.fbcdn.net/v/123_o.webp?_nc_ht=x"_s,
          u"https://instagram.fxyz1-1.fna.fbcdn.net/v/123_n.webp?_nc_ht=x"_s}},
        // The only item goes: no query is left, not a bare "?".
        {"https://scontent.cdninstagram.com/v/abc.jpg?stp=dst-jpg_e35_p1080x1080_sh0.08",
         {u"https://scontent.cdninstagram.com/v/abc.jpg"_s,
          u"https://scontent.cdninstagram.com/v/abc.jpg?stp=dst-jpg_e35_sh0.08"_s,
          u"https://scontent.cdninstagram.com/v/abc.jpg?stp=dst-jpg_e35_p1080x1080_sh0.08"_s}},
        {"https://example.com/v/123_s.jpg", {u"https://example.com/v/123_s.jpg"_s}},
    });
}

TEST(ImageUpgrade, YouTubeThumbnails)
{
    // The cover list is checked against literals first because the rows below use it as their
    // expected value; without this, a wrong list would simply agree with itself.
    const QStringList covers = SiteLogic::youtubeCoverCandidates(u"dQw4w9WgXcQ"_s);
    EXPECT_EQ(covers,
              (QStringList{u"https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg"_s,
                           u"https://i.ytimg.com/vi/dQw4w9WgXcQ/sddefault.jpg"_s,
                           u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hq720.jpg"_s,
                           u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"_s}));
    // The video id is read from vi and vi_webp paths on several thumbnail hosts. A thumbnail that
    // is not among the four covers, such as mqdefault or 0.jpg, is added after them as the
    // fallback.
    expectUpgrades({
        // The address is one of the covers, so it keeps the cover's place.
        {"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg", covers},
        {"https://i9.ytimg.com/vi_webp/dQw4w9WgXcQ/mqdefault.webp?sqp=x",
         covers + QStringList{u"https://i9.ytimg.com/vi_webp/dQw4w9WgXcQ/mqdefault.webp?sqp=x"_s}},
        {"https://img.youtube.com/vi/dQw4w9WgXcQ/0.jpg",
         covers + QStringList{u"https://img.youtube.com/vi/dQw4w9WgXcQ/0.jpg"_s}},
        {"https://example.com/vi/dQw4w9WgXcQ/0.jpg", {u"https://example.com/vi/dQw4w9WgXcQ/0.jpg"_s}},
    });
}

// The size in the name is replaced by three fixed sizes, then the input follows without its
// resizing items: mw, q and mh go, other=1 stays. The input closes the list. For the bare 123456
// those last two are the same text, so it is listed once. A lone width such as _640 is replaced
// here too, but it is not a width-by-height pair, so that row gets no candidate from the generic
// rule.
TEST(ImageUpgrade, VimeoThumbnails)
{
    expectUpgrades({
        {"https://i.vimeocdn.com/video/123456_640x360.jpg?mw=80&q=85",
         {u"https://i.vimeocdn.com/video/123456_1920x1080.jpg"_s, u"https://i.vimeocdn.com/video/123456_1280x720.jpg"_s,
          u"https://i.vimeocdn.com/video/123456_960x540.jpg"_s, u"https://i.vimeocdn.com/video/123456_640x360.jpg"_s,
          // then the generic rule, which keeps the query
          u"https://i.vimeocdn.com/video/123456.jpg?mw=80&q=85"_s,
          u"https://i.vimeocdn.com/video/123456_640x360.jpg?mw=80&q=85"_s}},
        {"https://i.vimeocdn.com/video/123456",
         {u"https://i.vimeocdn.com/video/123456_1920x1080"_s, u"https://i.vimeocdn.com/video/123456_1280x720"_s,
          u"https://i.vimeocdn.com/video/123456_960x540"_s, u"https://i.vimeocdn.com/video/123456"_s}},
        {"https://i.vimeocdn.com/video/123456_640.webp?mh=100&other=1",
         {u"https://i.vimeocdn.com/video/123456_1920x1080.webp?other=1"_s,
          u"https://i.vimeocdn.com/video/123456_1280x720.webp?other=1"_s,
          u"https://i.vimeocdn.com/video/123456_960x540.webp?other=1"_s,
          u"https://i.vimeocdn.com/video/123456_640.webp?other=1"_s,
          u"https://i.vimeocdn.com/video/123456_640.webp?mh=100&other=1"_s}},
    });
}

// Each rule takes off one thing and leaves the rest, so the first row gives one address without
// @!thumb and one without x-oss-process, but none without both. The item name matches in either
// case, and removing the sole item removes the "?" as well. The size suffix needs two to four
// digits on both sides and an extension of three to five characters: 30000 has five digits and
// jpegxl six letters, so both addresses stay as they are.
TEST(ImageUpgrade, ObjectStorageAndSizeSuffix)
{
    expectUpgrades({
        {"https://img.example.cn/a/b.jpg@!thumb?x-oss-process=image/resize,w_200&v=2",
         {u"https://img.example.cn/a/b.jpg?x-oss-process=image/resize,w_200&v=2"_s,
          u"https://img.example.cn/a/b.jpg@!thumb?v=2"_s,
          u"https://img.example.cn/a/b.jpg@!thumb?x-oss-process=image/resize,w_200&v=2"_s}},
        {"https://cdn.example.com/p.png?X-OSS-Process=style/small",
         {u"https://cdn.example.com/p.png"_s, u"https://cdn.example.com/p.png?X-OSS-Process=style/small"_s}},
        {"https://example.com/uploads/photo_300x200.jpg?ver=3",
         {u"https://example.com/uploads/photo.jpg?ver=3"_s, u"https://example.com/uploads/photo_300x200.jpg?ver=3"_s}},
        {"https://example.com/uploads/photo_30000x200.jpg", {u"https://example.com/uploads/photo_30000x200.jpg"_s}},
        {"https://example.com/uploads/photo_300x200.jpegxl", {u"https://example.com/uploads/photo_300x200.jpegxl"_s}},
        // Percent-encoded paths are rebuilt encoded.
        {"https://example.com/a%20b_300x200.jpg",
         {u"https://example.com/a%20b.jpg"_s, u"https://example.com/a%20b_300x200.jpg"_s}},
    });
}

// Loopback and private hosts, other schemes and text that is no address give an empty list. That
// differs from a public address without a matching rule, which is returned alone.
TEST(ImageUpgrade, OnlyPublicAddresses)
{
    expectUpgrades({
        {"http://127.0.0.1/a_300x200.jpg", {}},
        {"http://192.168.1.2/x.jpg", {}},
        {"ftp://example.com/x.jpg", {}},
        {"not an address", {}},
    });
    // A candidate that grows past the length limit of a public address is dropped.
    const QString longMedia = u"https://pbs.twimg.com/media/"_s + QString(3970, u'a');
    // The address has 28 + 3970 = 3998 characters and passes. The shorter candidate would add the
    // 21 characters of ?format=jpg&name=orig and reach 4019, which is over the limit, so the input
    // is left alone in the list.
    EXPECT_EQ(SiteLogic::upgradeImageURL(longMedia), QStringList{longMedia});
}

// The first occurrence keeps its place, empty strings are dropped, and case counts: "A" stays
// beside "a".
TEST(ImageUpgrade, Unique)
{
    EXPECT_EQ(SiteLogic::unique({u"a"_s, u""_s, u"b"_s, u"a"_s, u"A"_s, u"c"_s, u"b"_s}),
              (QStringList{u"a"_s, u"b"_s, u"A"_s, u"c"_s}));
    EXPECT_TRUE(SiteLogic::unique({}).isEmpty());
    // Long lists go through a hash; the answer is the same.
    QStringList many, expected;
    // Forty rounds add 80 entries, half of them empty. From i = 25 on the numbers start again at
    // 0, so 0 to 14 occur twice and the answer is 0 to 24 in order.
    for (int i = 0; i < 40; ++i) {
        many << QString::number(i % 25) << QString();
        if (i < 25)
            expected << QString::number(i);
    }
    EXPECT_EQ(SiteLogic::unique(many), expected);
}

// The size-suffix scan finds what its pattern finds.
TEST(ImageUpgrade, SizeSuffixScanMatchesPattern)
{
    const QRegularExpression pattern(u"^(.*?)_\\d{2,4}x\\d{2,4}(\\.[A-Za-z0-9]{3,5})$"_s,
                                     QRegularExpression::UseUnicodePropertiesOption);
    // An invalid pattern would match nothing, and the comparisons below would then say nothing
    // about the scan.
    ASSERT_TRUE(pattern.isValid());
    // The rows sit on the edges of the pattern. In p_300x200_640x480.jpg the extension must follow
    // the size directly, so the stem is /a/p_300x200. The \U0001D7CE row writes two digits as four
    // UTF-16 units, so the scan has to count characters, not units. For the lone surrogate no
    // answer is written down: the scan has to agree with whatever the pattern says.
    const QString paths[] = {
        u"/a/photo_300x200.jpg"_s,
        u"/a/photo_30x20.webp"_s,
        u"/a/p_3000x2000.jpeg"_s,
        u"/a/p_30000x200.jpg"_s,
        u"/a/p_300x20000.jpg"_s,
        u"/a/p_3x200.jpg"_s,
        u"/a/p_300x2.jpg"_s,
        u"/a/p_300X200.jpg"_s,
        u"/a/p_300x200.jp"_s,
        u"/a/p_300x200.jpegxl"_s,
        u"/a/p_300x200.JPG"_s,
        u"/a/p_300x200.jpg\n"_s,
        u"/a/p_300x200.jpg\n\n"_s,
        u"/a\nb/p_300x200.jpg"_s,
        u"/a/p_300x200jpg"_s,
        u"/a/p300x200.jpg"_s,
        u"/a/p__300x200.jpg"_s,
        u"/a/p_1_300x200.jpg"_s,
        u"/a/p_300x200_640x480.jpg"_s,
        u"_300x200.jpg"_s,
        u"/a/p_\u0663\u0660x\u0662\u0660.jpg"_s,
        u"/a/p_\U0001D7CE\U0001D7CFx20.jpg"_s,
        u"/a/p_300x200.j\u00e9g"_s,
        u"/a/p_300x200.jpg/"_s,
        u"/a/p_300x200..jpg"_s,
        u"/a/\xd800p_300x200.jpg"_s,
        u"/a/p_300x200.jpg\r"_s,
        u""_s,
        u".jpg"_s,
    };
    for (const QString &path : paths) {
        const auto m = pattern.match(path);
        const auto parts = ImageRules::wxhParts(path);
        // ASSERT ends the test at the first disagreement, so below this line a value in parts
        // means the pattern matched and its captures can be read.
        ASSERT_EQ(parts.has_value(), m.hasMatch()) << path.toStdString();
        if (parts) {
            EXPECT_EQ(parts->stem, m.capturedView(1)) << path.toStdString();
            // The extension includes its dot, as the second group does, so stem and extension do
            // not add up to the path: the size between them is left out.
            EXPECT_EQ(parts->extension, m.capturedView(2)) << path.toStdString();
        }
    }
}

// Where the text alone gives the answer, it is the answer of the parse.
TEST(ImageUpgrade, PlainAnswerIsTheParsedOne)
{
    struct Case
    {
        const char *address;
        // True does not promise a larger address. The row p_30000x200.jpg is answered from the
        // text although its width has too many digits to be a size suffix.
        bool answered; // whether the text alone was enough
    };
    // The false rows are those where the shortcut must decline and leave the work to the parse. It
    // looks at the text broadly: the mere letters oss-process in a file name are enough to
    // decline. The last two rows mark a border: a subdomain of pinimg.com is declined, while
    // pinimg.com itself is answered.
    const Case cases[] = {
        {"https://cdn.example.com/photos/1/street_640x427.jpg", true},
        {"https://cdn.example.com/photos/street.jpg", true},
        {"http://cdn.example.com/a_b/x.png", true},
        {"https://cdn.example.com/a/_64x64.jpg", true},
        {"https://cdn.example.com//a/p_300x200.jpg", true},
        {"https://cdn.example.com/a/./p_300x200.jpg", true},
        {"https://cdn.example.com/a/../p_300x200.jpg", true},
        {"https://cdn.example.com/a/p_300x200.webp~", true},
        {"https://cdn.example.com/a/p_30000x200.jpg", true},
        {"https://cdn.example.com/a/p_300x200_640x480.jpeg", true},
        // A query, or a path character a parse might write otherwise: parsed.
        {"https://cdn.example.com/a/p_300x200.jpg?v=2", false},
        {"https://cdn.example.com/a/p_300x200.jpg?", false},
        {"https://cdn.example.com/a/p(1)_300x200.jpg", false},
        {"https://cdn.example.com/a/p;x_300x200.jpg", false},
        {"https://cdn.example.com/a/p:x_300x200.jpg", false},
        // Other rules on the same address, or a host the size rule leaves alone: parsed.
        {"https://i.pinimg.com/236x/ab/cd/ef/abcdef_300x200.jpg", false},
        {"https://pbs.twimg.com/media/a_300x200.jpg", false},
        {"https://img.example.cn/a/b_300x200.jpg@!thumb", false},
        {"https://cdn.example.com/a-oss-process_300x200.jpg", false},
        {"https://s.pinimg.com/a/p_300x200.jpg", false},
        {"https://pinimg.com/a/p_300x200.jpg", true},
    };
    for (const Case &c : cases) {
        const QString address = QString::fromUtf8(c.address);
        const QUrl url(address, QUrl::TolerantMode);
        // The helper takes host and path ready-made, so they are prepared here: the host in lower
        // case, the path with percent-encoding fully decoded.
        const QString host = url.host().toLower();
        const QString path = url.path(QUrl::FullyDecoded);
        const auto plain = ImageRules::upgradePlain(address, host, path);
        EXPECT_EQ(plain.has_value(), c.answered) << c.address;
        // Checked apart from the expectation above, so an address answered against the table still
        // has its answer compared.
        if (plain) {
            // The shortcut may decline, but an answer it does give has to equal the full one,
            // order included.
            EXPECT_EQ(*plain, SiteLogic::upgradeImageURL(address)) << c.address;
        }
    }
}

TEST(ImageUpgrade, EachServerRuleIsCallableAlone)
{
    using Fn = QStringList (*)(const QString &);
    const std::pair<const char *, Fn> rules[] = {
        {"x", SiteLogic::xImageCandidates},          {"wiki", SiteLogic::wikiCandidates},
        {"google", SiteLogic::googleUserCandidates}, {"meta", SiteLogic::metaCDNCandidates},
        {"ytimg", SiteLogic::ytimgCandidates},       {"vimeo", SiteLogic::vimeoThumbCandidates},
        {"oss", SiteLogic::ossCandidates},           {"wxh", SiteLogic::stripWxHSuffix},
    };
    // Each address is served by the one rule named: that rule alone gives the
    // candidates the whole upgrade puts before the address, every other rule nothing.
    const std::pair<const char *, const char *> served[] = {
        {"x", "https://pbs.twimg.com/media/EqcpviCVoAAG-QG.jpg:orig"},
        {"x", "https://pbs.twimg.com/profile_banners/123/456/600x200"},
        {"wiki", "https://upload.wikimedia.org/wikipedia/commons/thumb/a/a9/Example.jpg/320px-Example.jpg"},
        {"google", "https://lh3.googleusercontent.com/pw/AbCdEf=w200-h100-k"},
        {"meta", "https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg_s640x640&_nc_cat=1"},
        {"ytimg", "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"},
        {"vimeo", "https://i.vimeocdn.com/video/123456"},
        {"oss", "https://cdn.example.com/p.png?X-OSS-Process=style/small"},
        {"wxh", "https://example.com/uploads/photo_300x200.jpg?ver=3"},
        {nullptr, "https://example.com/uploads/photo.jpg"},
    };
    for (const auto &[rule, address] : served) {
        const QString a = QString::fromUtf8(address);
        for (const auto &[name, fn] : rules) {
            const QStringList got = fn(a);
            if (rule && std::strcmp(rule, name) == 0) {
                EXPECT_FALSE(got.isEmpty()) << name << ": " << address;
                EXPECT_EQ(SiteLogic::unique(got + QStringList{a}), SiteLogic::upgradeImageURL(a))
                    << name << ": " << address;
            } else {
                EXPECT_TRUE(got.isEmpty()) << name << ": " << address;
            }
        }
    }
    // What a rule cannot read gives nothing, never the address back.
    for (const auto &[name, fn] : rules)
        EXPECT_TRUE(fn(u"not an address"_s).isEmpty()) << name;
}

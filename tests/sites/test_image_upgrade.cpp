#include "sites/ImageRules.h"
#include "sites/ImageUpgrade.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *address;
    QStringList expected;
};

void expectUpgrades(const std::initializer_list<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(SiteLogic::upgradeImageURL(QString::fromUtf8(c.address)), c.expected) << c.address;
}

} // namespace

TEST(ImageUpgrade, XMediaProfilesAndBanners)
{
    expectUpgrades({
        {"https://pbs.twimg.com/media/F1abc-D_x.png",
         {u"https://pbs.twimg.com/media/F1abc-D_x?format=png&name=orig"_qs,
          u"https://pbs.twimg.com/media/F1abc-D_x?format=png&name=4096x4096"_qs,
          u"https://pbs.twimg.com/media/F1abc-D_x.png"_qs}},
        {"https://pbs.twimg.com/media/F1abc",
         {u"https://pbs.twimg.com/media/F1abc?format=jpg&name=orig"_qs,
          u"https://pbs.twimg.com/media/F1abc?format=jpg&name=4096x4096"_qs,
          u"https://pbs.twimg.com/media/F1abc"_qs}},
        {"https://pbs.twimg.com/media/F1abc?format=WEBP&name=small",
         {u"https://pbs.twimg.com/media/F1abc?format=jpg&name=orig"_qs,
          u"https://pbs.twimg.com/media/F1abc?format=png&name=orig"_qs,
          u"https://pbs.twimg.com/media/F1abc?format=webp&name=orig"_qs,
          u"https://pbs.twimg.com/media/F1abc?format=jpg&name=4096x4096"_qs,
          u"https://pbs.twimg.com/media/F1abc?format=WEBP&name=small"_qs}},
        {"https://pbs.twimg.com/media/F1abc.jpg:large",
         {u"https://pbs.twimg.com/media/F1abc?format=jpg&name=orig"_qs,
          u"https://pbs.twimg.com/media/F1abc?format=jpg&name=4096x4096"_qs,
          u"https://pbs.twimg.com/media/F1abc.jpg:large"_qs}},
        {"https://pbs.twimg.com/profile_images/1234/ab_cd_normal.jpg",
         {u"https://pbs.twimg.com/profile_images/1234/ab_cd.jpg"_qs,
          u"https://pbs.twimg.com/profile_images/1234/ab_cd_normal.jpg"_qs}},
        // The generic width-by-height rule stays off the X media host.
        {"https://pbs.twimg.com/profile_images/1234/ab_400x400.jpg",
         {u"https://pbs.twimg.com/profile_images/1234/ab.jpg"_qs,
          u"https://pbs.twimg.com/profile_images/1234/ab_400x400.jpg"_qs}},
        {"https://pbs.twimg.com/profile_banners/123/456/600x200",
         {u"https://pbs.twimg.com/profile_banners/123/456/1500x500"_qs,
          u"https://pbs.twimg.com/profile_banners/123/456/600x200"_qs}},
        {"https://pbs.twimg.com/card_img/1/abc", {u"https://pbs.twimg.com/card_img/1/abc"_qs}},
    });
}

TEST(ImageUpgrade, Pinterest)
{
    expectUpgrades({
        {"https://i.pinimg.com/236x/ab/cd/ef/abcdef0123.jpg",
         {u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.jpg"_qs,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.png"_qs,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.gif"_qs,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef0123.webp"_qs,
          u"https://i.pinimg.com/736x/ab/cd/ef/abcdef0123.jpg"_qs,
          u"https://i.pinimg.com/236x/ab/cd/ef/abcdef0123.jpg"_qs}},
        // Any image server of the domain; the path is read in lower case.
        {"https://s-media-cache-ak0.pinimg.com/564x_RS/AB/CD/EF/ABCDEF.PNG",
         {u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.png"_qs,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.jpg"_qs,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.gif"_qs,
          u"https://i.pinimg.com/originals/ab/cd/ef/abcdef.webp"_qs,
          u"https://i.pinimg.com/736x/ab/cd/ef/abcdef.png"_qs,
          u"https://s-media-cache-ak0.pinimg.com/564x_RS/AB/CD/EF/ABCDEF.PNG"_qs}},
        {"https://i.pinimg.com/avatars/user_75x75.jpg", {u"https://i.pinimg.com/avatars/user_75x75.jpg"_qs}},
        {"https://notpinimg.com/236x/ab/cd/ef/abcdef.jpg", {u"https://notpinimg.com/236x/ab/cd/ef/abcdef.jpg"_qs}},
    });
    EXPECT_TRUE(SiteLogic::pinterestImageCandidates(u"https://example.com/236x/ab/cd/ef/abcdef.jpg"_qs).isEmpty());
}

TEST(ImageUpgrade, WikimediaAndGoogle)
{
    expectUpgrades({
        {"https://upload.wikimedia.org/wikipedia/commons/thumb/a/a9/Example.jpg/320px-Example.jpg?x=1#top",
         {u"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg#top"_qs,
          u"https://upload.wikimedia.org/wikipedia/commons/thumb/a/a9/Example.jpg/320px-Example.jpg?x=1#top"_qs}},
        {"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg",
         {u"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg"_qs}},
        {"https://lh3.googleusercontent.com/pw/AbCdEf=w200-h100-k",
         {u"https://lh3.googleusercontent.com/pw/AbCdEf=s0"_qs, u"https://lh3.googleusercontent.com/pw/AbCdEf=w200-h100-k"_qs}},
        {"https://lh3.googleusercontent.com/pw/AbCdEf", {u"https://lh3.googleusercontent.com/pw/AbCdEf"_qs}},
    });
}

TEST(ImageUpgrade, FacebookAndInstagram)
{
    expectUpgrades({
        {"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg_s640x640&_nc_cat=1",
         {u"https://scontent.xx.fbcdn.net/v/t1/123_456_o.jpg?stp=dst-jpg_s640x640&_nc_cat=1"_qs,
          u"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?_nc_cat=1"_qs,
          u"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg&_nc_cat=1"_qs,
          u"https://scontent.xx.fbcdn.net/v/t1/123_456_s.jpg?stp=dst-jpg_s640x640&_nc_cat=1"_qs}},
        {"https://instagram.fxyz1-1.fna.fbcdn.net/v/123_n.webp?_nc_ht=x",
         {u"https://instagram.fxyz1-1.fna.fbcdn.net/v/123_o.webp?_nc_ht=x"_qs,
          u"https://instagram.fxyz1-1.fna.fbcdn.net/v/123_n.webp?_nc_ht=x"_qs}},
        // The only item goes: no query is left, not a bare "?".
        {"https://scontent.cdninstagram.com/v/abc.jpg?stp=dst-jpg_e35_p1080x1080_sh0.08",
         {u"https://scontent.cdninstagram.com/v/abc.jpg"_qs,
          u"https://scontent.cdninstagram.com/v/abc.jpg?stp=dst-jpg_e35_sh0.08"_qs,
          u"https://scontent.cdninstagram.com/v/abc.jpg?stp=dst-jpg_e35_p1080x1080_sh0.08"_qs}},
        {"https://example.com/v/123_s.jpg", {u"https://example.com/v/123_s.jpg"_qs}},
    });
}

TEST(ImageUpgrade, YouTubeThumbnails)
{
    const QStringList covers = SiteLogic::youtubeCoverCandidates(u"dQw4w9WgXcQ"_qs);
    EXPECT_EQ(covers, (QStringList{u"https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg"_qs,
                                   u"https://i.ytimg.com/vi/dQw4w9WgXcQ/sddefault.jpg"_qs,
                                   u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hq720.jpg"_qs,
                                   u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"_qs}));
    expectUpgrades({
        // The address is one of the covers, so it keeps the cover's place.
        {"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg", covers},
        {"https://i9.ytimg.com/vi_webp/dQw4w9WgXcQ/mqdefault.webp?sqp=x",
         covers + QStringList{u"https://i9.ytimg.com/vi_webp/dQw4w9WgXcQ/mqdefault.webp?sqp=x"_qs}},
        {"https://img.youtube.com/vi/dQw4w9WgXcQ/0.jpg",
         covers + QStringList{u"https://img.youtube.com/vi/dQw4w9WgXcQ/0.jpg"_qs}},
        {"https://example.com/vi/dQw4w9WgXcQ/0.jpg", {u"https://example.com/vi/dQw4w9WgXcQ/0.jpg"_qs}},
    });
}

TEST(ImageUpgrade, VimeoThumbnails)
{
    expectUpgrades({
        {"https://i.vimeocdn.com/video/123456_640x360.jpg?mw=80&q=85",
         {u"https://i.vimeocdn.com/video/123456_1920x1080.jpg"_qs, u"https://i.vimeocdn.com/video/123456_1280x720.jpg"_qs,
          u"https://i.vimeocdn.com/video/123456_960x540.jpg"_qs, u"https://i.vimeocdn.com/video/123456_640x360.jpg"_qs,
          // then the generic rule, which keeps the query
          u"https://i.vimeocdn.com/video/123456.jpg?mw=80&q=85"_qs,
          u"https://i.vimeocdn.com/video/123456_640x360.jpg?mw=80&q=85"_qs}},
        {"https://i.vimeocdn.com/video/123456",
         {u"https://i.vimeocdn.com/video/123456_1920x1080"_qs, u"https://i.vimeocdn.com/video/123456_1280x720"_qs,
          u"https://i.vimeocdn.com/video/123456_960x540"_qs, u"https://i.vimeocdn.com/video/123456"_qs}},
        {"https://i.vimeocdn.com/video/123456_640.webp?mh=100&other=1",
         {u"https://i.vimeocdn.com/video/123456_1920x1080.webp?other=1"_qs,
          u"https://i.vimeocdn.com/video/123456_1280x720.webp?other=1"_qs,
          u"https://i.vimeocdn.com/video/123456_960x540.webp?other=1"_qs,
          u"https://i.vimeocdn.com/video/123456_640.webp?other=1"_qs,
          u"https://i.vimeocdn.com/video/123456_640.webp?mh=100&other=1"_qs}},
    });
}

TEST(ImageUpgrade, ObjectStorageAndSizeSuffix)
{
    expectUpgrades({
        {"https://img.example.cn/a/b.jpg@!thumb?x-oss-process=image/resize,w_200&v=2",
         {u"https://img.example.cn/a/b.jpg?x-oss-process=image/resize,w_200&v=2"_qs,
          u"https://img.example.cn/a/b.jpg@!thumb?v=2"_qs,
          u"https://img.example.cn/a/b.jpg@!thumb?x-oss-process=image/resize,w_200&v=2"_qs}},
        {"https://cdn.example.com/p.png?X-OSS-Process=style/small",
         {u"https://cdn.example.com/p.png"_qs, u"https://cdn.example.com/p.png?X-OSS-Process=style/small"_qs}},
        {"https://example.com/uploads/photo_300x200.jpg?ver=3",
         {u"https://example.com/uploads/photo.jpg?ver=3"_qs, u"https://example.com/uploads/photo_300x200.jpg?ver=3"_qs}},
        {"https://example.com/uploads/photo_30000x200.jpg", {u"https://example.com/uploads/photo_30000x200.jpg"_qs}},
        {"https://example.com/uploads/photo_300x200.jpegxl", {u"https://example.com/uploads/photo_300x200.jpegxl"_qs}},
        // Percent-encoded paths are rebuilt encoded.
        {"https://example.com/a%20b_300x200.jpg",
         {u"https://example.com/a%20b.jpg"_qs, u"https://example.com/a%20b_300x200.jpg"_qs}},
    });
}

TEST(ImageUpgrade, OnlyPublicAddresses)
{
    expectUpgrades({
        {"http://127.0.0.1/a_300x200.jpg", {}},
        {"http://192.168.1.2/x.jpg", {}},
        {"ftp://example.com/x.jpg", {}},
        {"not an address", {}},
    });
    // A candidate that grows past the length limit of a public address is dropped.
    const QString longMedia = u"https://pbs.twimg.com/media/"_qs + QString(3970, u'a');
    EXPECT_EQ(SiteLogic::upgradeImageURL(longMedia), QStringList{longMedia});
}

TEST(ImageUpgrade, Unique)
{
    EXPECT_EQ(SiteLogic::unique({u"a"_qs, u""_qs, u"b"_qs, u"a"_qs, u"A"_qs, u"c"_qs, u"b"_qs}),
              (QStringList{u"a"_qs, u"b"_qs, u"A"_qs, u"c"_qs}));
    EXPECT_TRUE(SiteLogic::unique({}).isEmpty());
    // Long lists go through a hash; the answer is the same.
    QStringList many, expected;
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
    const QRegularExpression pattern(u"^(.*?)_\\d{2,4}x\\d{2,4}(\\.[A-Za-z0-9]{3,5})$"_qs,
                                     QRegularExpression::UseUnicodePropertiesOption);
    ASSERT_TRUE(pattern.isValid());
    const QString paths[] = {
        u"/a/photo_300x200.jpg"_qs, u"/a/photo_30x20.webp"_qs, u"/a/p_3000x2000.jpeg"_qs, u"/a/p_30000x200.jpg"_qs,
        u"/a/p_300x20000.jpg"_qs, u"/a/p_3x200.jpg"_qs, u"/a/p_300x2.jpg"_qs, u"/a/p_300X200.jpg"_qs,
        u"/a/p_300x200.jp"_qs, u"/a/p_300x200.jpegxl"_qs, u"/a/p_300x200.JPG"_qs, u"/a/p_300x200.jpg\n"_qs,
        u"/a/p_300x200.jpg\n\n"_qs, u"/a\nb/p_300x200.jpg"_qs, u"/a/p_300x200jpg"_qs, u"/a/p300x200.jpg"_qs,
        u"/a/p__300x200.jpg"_qs, u"/a/p_1_300x200.jpg"_qs, u"/a/p_300x200_640x480.jpg"_qs, u"_300x200.jpg"_qs,
        u"/a/p_\u0663\u0660x\u0662\u0660.jpg"_qs, u"/a/p_\U0001D7CE\U0001D7CFx20.jpg"_qs,
        u"/a/p_300x200.j\u00e9g"_qs, u"/a/p_300x200.jpg/"_qs, u"/a/p_300x200..jpg"_qs, u"/a/\xd800p_300x200.jpg"_qs,
        u"/a/p_300x200.jpg\r"_qs, u""_qs, u".jpg"_qs,
    };
    for (const QString &path : paths) {
        const auto m = pattern.match(path);
        const auto parts = ImageRules::wxhParts(path);
        ASSERT_EQ(parts.has_value(), m.hasMatch()) << path.toStdString();
        if (parts) {
            EXPECT_EQ(parts->stem, m.capturedView(1)) << path.toStdString();
            EXPECT_EQ(parts->extension, m.capturedView(2)) << path.toStdString();
        }
    }
}

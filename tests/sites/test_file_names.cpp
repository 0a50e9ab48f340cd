#include "sites/FileNames.h"
#include "sites/SiteLogic.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

TEST(FileNames, SanitizeFilename)
{
    const std::pair<QString, QString> cases[] = {
        {u"My Video"_qs, u"My Video"_qs},
        {u"AC/DC: Live"_qs, u"AC DC Live"_qs},
        {u"a\\b?c%d*e|f\"g<h>i"_qs, u"a b c d e f g h i"_qs},
        {u"line\nbreak\r\ttab"_qs, u"line break tab"_qs},
        {u"nul\0char\x1f\x7f."_qs, u"nul char"_qs},
        {u"  many \u3000  spaces  "_qs, u"many spaces"_qs},
        {u"zero\u200Bwidth\u202Eright\uFEFF"_qs, u"zerowidthright"_qs},
        // Hidden-file dots go; trailing dots and spaces go.
        {u"...hidden"_qs, u"hidden"_qs},
        {u"name. . ."_qs, u"name"_qs},
        {u"."_qs, u"下載"_qs},
        {u".."_qs, u"下載"_qs},
        // Separators become spaces before the dots are looked at, so no "." or ".." is left,
        // and neither a dot nor a blank starts the name.
        {u"../../etc/passwd"_qs, u"etc passwd"_qs},
        {u". .x"_qs, u"x"_qs},
        {u"\u3000.\u00A0.name"_qs, u"name"_qs},
        {u"\u2066isolated\u2069 \u2067rtl\u2068first"_qs, u"isolated rtlfirst"_qs},
        {u" . \u200B . "_qs, u"下載"_qs},
        {u""_qs, u"下載"_qs},
        {u"中文標題｜full-width"_qs, u"中文標題｜full-width"_qs},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::sanitizeFilename(in), out) << in.toStdString();

    EXPECT_EQ(SiteLogic::sanitizeFilename(u"..."_qs, u"fallback"_qs), u"fallback"_qs);
    EXPECT_EQ(SiteLogic::sanitizeFilename(u"/"_qs, QString()), QString());
}

TEST(FileNames, SanitizeCutsAtEightyCharacters)
{
    EXPECT_EQ(SiteLogic::sanitizeFilename(QString(100, u'a')), QString(80, u'a'));
    // The cut is trimmed again: a space at position 80 does not stay.
    EXPECT_EQ(SiteLogic::sanitizeFilename(QString(79, u'b') + u" tail"_qs), QString(79, u'b'));
    // Characters are user-perceived: 90 flags of two code points each become 80 flags.
    QString flags;
    for (int i = 0; i < 90; ++i)
        flags += u"🇹🇼"_qs;
    const QString cut = SiteLogic::sanitizeFilename(flags);
    EXPECT_EQ(SiteLogic::graphemeCount(cut), 80);
    EXPECT_TRUE(flags.startsWith(cut));
}

TEST(FileNames, SanitizeNeverCutsToAHiddenName)
{
    QString lead;
    for (int i = 0; i < 30; ++i)
        lead += u". "_qs;
    EXPECT_EQ(SiteLogic::sanitizeFilename(lead + QString(100, u'a')), QString(80, u'a'));
    // A cut that ends in dots loses them, like a whole name.
    EXPECT_EQ(SiteLogic::sanitizeFilename(QString(78, u'c') + u"...tail"_qs), QString(78, u'c'));
}

// What the rule gives, it gives back unchanged.
TEST(FileNames, SanitizeIsIdempotent)
{
    const QString inputs[] = {
        u". .x"_qs,
        QString(78, u'c') + u"...tail"_qs,
        QString(79, u'b') + u" .tail"_qs,
        u" . . ."_qs + QString(90, u'd') + u". ."_qs,
        u"\u2066 . name \u2069."_qs,
        u"a\u200B.\u200B"_qs,
        QString(80, u'e') + u" \u0301"_qs,
        u"../../etc/passwd"_qs,
    };
    for (const QString &in : inputs) {
        const QString once = SiteLogic::sanitizeFilename(in);
        EXPECT_EQ(SiteLogic::sanitizeFilename(once), once) << in.toStdString();
        EXPECT_FALSE(once.startsWith(u'.') || once.startsWith(u' ')) << once.toStdString();
    }
}

TEST(FileNames, FitFilenameBytesCutsBetweenCharacters)
{
    QString emoji;
    for (int i = 0; i < 70; ++i)
        emoji += u"😀"_qs; // 4 bytes each
    EXPECT_EQ(SiteLogic::fitFilenameBytes(emoji, 280), emoji);
    EXPECT_EQ(SiteLogic::fitFilenameBytes(emoji, 250), emoji.left(2 * 62));
    // A family of seven code points (25 bytes) is one character: never split.
    const QString family = u"👨\u200D👩\u200D👧\u200D👦"_qs;
    EXPECT_EQ(SiteLogic::fitFilenameBytes(u"ab"_qs + family + family, 51), u"ab"_qs + family);
    EXPECT_EQ(SiteLogic::fitFilenameBytes(u"ab"_qs + family, 26), u"ab"_qs);
    // What is left at the cut loses its trailing blanks and dots.
    EXPECT_EQ(SiteLogic::fitFilenameBytes(u"abc. .defgh"_qs, 6), u"abc"_qs);
    EXPECT_EQ(SiteLogic::fitFilenameBytes(family, 10), QString());
}

TEST(FileNames, FilenameStem)
{
    const QString rootHash = u"image_"_qs + SiteLogic::shortHash(u"https://example.com/"_qs);
    const std::pair<QString, QString> cases[] = {
        {u"https://example.com/photos/sunset.jpeg"_qs, u"sunset"_qs},
        {u"https://example.com/photos/sunset.jpeg?w=100#x"_qs, u"sunset"_qs},
        {u"https://example.com/photos/sunset/"_qs, u"sunset"_qs},
        {u"https://example.com/a/%E5%A4%95%E9%99%BD%20sky.png"_qs, u"夕陽 sky"_qs},
        {u"https://example.com/archive.tar.gz"_qs, u"archive.tar"_qs},
        {u"https://example.com/name.abcdef"_qs, u"name.abcdef"_qs},
        {u"https://example.com/"_qs, rootHash},
        {u"https://example.com/%E4%B8%8B%E8%BC%89.jpg"_qs,
         u"image_"_qs + SiteLogic::shortHash(u"https://example.com/%E4%B8%8B%E8%BC%89.jpg"_qs)},
        {u"https://example.com/..."_qs, u"image_"_qs + SiteLogic::shortHash(u"https://example.com/..."_qs)},
        {u"https://example.com/"_qs + QString(60, u'x') + u".jpg"_qs, QString(40, u'x')},
        // A malformed escape is kept as written and then made safe.
        {u"https://example.com/100%zz.png"_qs, u"100 zz"_qs},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::filenameStem(in), out) << in.toStdString();

    const QString empty = SiteLogic::filenameStem(u""_qs);
    EXPECT_TRUE(empty.startsWith(u"image_"_qs));
    EXPECT_EQ(empty.size(), 14);
}

TEST(FileNames, ShortHash)
{
    // FNV-1a reference values.
    EXPECT_EQ(SiteLogic::shortHash(u""_qs), u"811c9dc5"_qs);
    EXPECT_EQ(SiteLogic::shortHash(u"a"_qs), u"e40c292c"_qs);
    EXPECT_EQ(SiteLogic::shortHash(u"foobar"_qs), u"bf9cf968"_qs);
    // UTF-8 bytes, not UTF-16 units.
    EXPECT_EQ(SiteLogic::shortHash(u"é"_qs), SiteLogic::shortHash(QString::fromUtf8("\xC3\xA9")));
    EXPECT_NE(SiteLogic::shortHash(u"é"_qs), SiteLogic::shortHash(u"e"_qs));
}

TEST(FileNames, CarouselFilename)
{
    EXPECT_EQ(SiteLogic::carouselFilename(u"Trip: day 1"_qs, 1, 1), u"Trip day 1"_qs);
    EXPECT_EQ(SiteLogic::carouselFilename(u"Trip"_qs, 2, 3), u"Trip (2)"_qs);
    EXPECT_EQ(SiteLogic::carouselFilename(u"..."_qs, 10, 12), u"下載 (10)"_qs);
}

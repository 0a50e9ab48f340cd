#include "sites/FileNames.h"
#include "sites/SiteLogic.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FileNames, SanitizeFilename)
{
    const std::pair<QString, QString> cases[] = {
        {u"My Video"_s, u"My Video"_s},
        {u"AC/DC: Live"_s, u"AC DC Live"_s},
        {u"a\\b?c%d*e|f\"g<h>i"_s, u"a b c d e f g h i"_s},
        {u"line\nbreak\r\ttab"_s, u"line break tab"_s},
        {u"nul\0char\x1f\x7f."_s, u"nul char"_s},
        {u"  many \u3000  spaces  "_s, u"many spaces"_s},
        {u"zero\u200Bwidth\u202Eright\uFEFF"_s, u"zerowidthright"_s},
        // Hidden-file dots go; trailing dots and spaces go.
        {u"...hidden"_s, u"hidden"_s},
        {u"name. . ."_s, u"name"_s},
        {u"."_s, u"下載"_s},
        {u".."_s, u"下載"_s},
        // Separators become spaces before the dots are looked at, so no "." or ".." is left,
        // and neither a dot nor a blank starts the name.
        {u"../../etc/passwd"_s, u"etc passwd"_s},
        {u". .x"_s, u"x"_s},
        {u"\u3000.\u00A0.name"_s, u"name"_s},
        {u"\u2066isolated\u2069 \u2067rtl\u2068first"_s, u"isolated rtlfirst"_s},
        {u" . \u200B . "_s, u"下載"_s},
        {u""_s, u"下載"_s},
        {u"中文標題｜full-width"_s, u"中文標題｜full-width"_s},
        // The 8-bit controls go like the 7-bit ones (U+009B is a terminal's CSI); the
        // Arabic letter mark goes like the other direction marks.
        {u"csi\u009B31mred\u0080x\u009F"_s, u"csi 31mred x"_s},
        {u"next\u0085line"_s, u"next line"_s},
        {u"\u0627\u061C\u0628"_s, u"\u0627\u0628"_s},
        // A name of characters that draw nothing takes the fallback.
        {u"\u3164"_s, u"下載"_s},
        {u"\u00AD\u2800\u3164\uFFA0"_s, u"下載"_s},
        {u"\u0301\u034F\u20DD"_s, u"下載"_s},
        {u"\u009B\u0090"_s, u"下載"_s},
        {u"\U000E0041\u2800"_s, u"下載"_s},
        // One visible character keeps the name as it is.
        {u"\u3164x\u3164"_s, u"\u3164x\u3164"_s},
        {u"\u2800\U0001F600"_s, u"\u2800\U0001F600"_s},
        {u"soft\u00ADhyphen"_s, u"soft\u00ADhyphen"_s},
        // Visible only past the cut at eighty characters: nothing visible is left.
        {QString(100, QChar(0x3164)) + u"x"_s, u"下載"_s},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::sanitizeFilename(in), out) << in.toStdString();

    EXPECT_EQ(SiteLogic::sanitizeFilename(u"..."_s, u"fallback"_s), u"fallback"_s);
    EXPECT_EQ(SiteLogic::sanitizeFilename(u"/"_s, QString()), QString());
}

TEST(FileNames, SanitizeCutsAtEightyCharacters)
{
    EXPECT_EQ(SiteLogic::sanitizeFilename(QString(100, u'a')), QString(80, u'a'));
    // The cut is trimmed again: a space at position 80 does not stay.
    EXPECT_EQ(SiteLogic::sanitizeFilename(QString(79, u'b') + u" tail"_s), QString(79, u'b'));
    // Characters are user-perceived: 90 flags of two code points each become 80 flags.
    QString flags;
    for (int i = 0; i < 90; ++i)
        flags += u"🇹🇼"_s;
    const QString cut = SiteLogic::sanitizeFilename(flags);
    EXPECT_EQ(SiteLogic::graphemeCount(cut), 80);
    EXPECT_TRUE(flags.startsWith(cut));
}

TEST(FileNames, SanitizeNeverCutsToAHiddenName)
{
    QString lead;
    for (int i = 0; i < 30; ++i)
        lead += u". "_s;
    EXPECT_EQ(SiteLogic::sanitizeFilename(lead + QString(100, u'a')), QString(80, u'a'));
    // A cut that ends in dots loses them, like a whole name.
    EXPECT_EQ(SiteLogic::sanitizeFilename(QString(78, u'c') + u"...tail"_s), QString(78, u'c'));
}

// What the rule gives, it gives back unchanged.
TEST(FileNames, SanitizeIsIdempotent)
{
    const QString inputs[] = {
        u". .x"_s,
        QString(78, u'c') + u"...tail"_s,
        QString(79, u'b') + u" .tail"_s,
        u" . . ."_s + QString(90, u'd') + u". ."_s,
        u"\u2066 . name \u2069."_s,
        u"a\u200B.\u200B"_s,
        QString(80, u'e') + u" \u0301"_s,
        u"../../etc/passwd"_s,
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
        emoji += u"😀"_s; // 4 bytes each
    EXPECT_EQ(SiteLogic::fitFilenameBytes(emoji, 280), emoji);
    EXPECT_EQ(SiteLogic::fitFilenameBytes(emoji, 250), emoji.left(2 * 62));
    // A family of seven code points (25 bytes) is one character: never split.
    const QString family = u"👨\u200D👩\u200D👧\u200D👦"_s;
    EXPECT_EQ(SiteLogic::fitFilenameBytes(u"ab"_s + family + family, 51), u"ab"_s + family);
    EXPECT_EQ(SiteLogic::fitFilenameBytes(u"ab"_s + family, 26), u"ab"_s);
    // What is left at the cut loses its trailing blanks and dots.
    EXPECT_EQ(SiteLogic::fitFilenameBytes(u"abc. .defgh"_s, 6), u"abc"_s);
    EXPECT_EQ(SiteLogic::fitFilenameBytes(family, 10), QString());
}

TEST(FileNames, FilenameStem)
{
    const QString rootHash = u"image_"_s + SiteLogic::shortHash(u"https://example.com/"_s);
    const std::pair<QString, QString> cases[] = {
        {u"https://example.com/photos/sunset.jpeg"_s, u"sunset"_s},
        {u"https://example.com/photos/sunset.jpeg?w=100#x"_s, u"sunset"_s},
        {u"https://example.com/photos/sunset/"_s, u"sunset"_s},
        {u"https://example.com/a/%E5%A4%95%E9%99%BD%20sky.png"_s, u"夕陽 sky"_s},
        {u"https://example.com/archive.tar.gz"_s, u"archive.tar"_s},
        {u"https://example.com/name.abcdef"_s, u"name.abcdef"_s},
        {u"https://example.com/"_s, rootHash},
        {u"https://example.com/%E4%B8%8B%E8%BC%89.jpg"_s,
         u"image_"_s + SiteLogic::shortHash(u"https://example.com/%E4%B8%8B%E8%BC%89.jpg"_s)},
        {u"https://example.com/..."_s, u"image_"_s + SiteLogic::shortHash(u"https://example.com/..."_s)},
        {u"https://example.com/"_s + QString(60, u'x') + u".jpg"_s, QString(40, u'x')},
        // A malformed escape is kept as written and then made safe.
        {u"https://example.com/100%zz.png"_s, u"100 zz"_s},
        // An escaped name that draws nothing gets the address's hash.
        {u"https://example.com/%E3%85%A4%C2%AD.jpg"_s,
         u"image_"_s + SiteLogic::shortHash(u"https://example.com/%E3%85%A4%C2%AD.jpg"_s)},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::filenameStem(in), out) << in.toStdString();

    const QString empty = SiteLogic::filenameStem(u""_s);
    EXPECT_TRUE(empty.startsWith(u"image_"_s));
    EXPECT_EQ(empty.size(), 14);
}

TEST(FileNames, ShortHash)
{
    // FNV-1a reference values.
    EXPECT_EQ(SiteLogic::shortHash(u""_s), u"811c9dc5"_s);
    EXPECT_EQ(SiteLogic::shortHash(u"a"_s), u"e40c292c"_s);
    EXPECT_EQ(SiteLogic::shortHash(u"foobar"_s), u"bf9cf968"_s);
    // UTF-8 bytes, not UTF-16 units.
    EXPECT_EQ(SiteLogic::shortHash(u"é"_s), SiteLogic::shortHash(QString::fromUtf8("\xC3\xA9")));
    EXPECT_NE(SiteLogic::shortHash(u"é"_s), SiteLogic::shortHash(u"e"_s));
}

TEST(FileNames, CarouselFilename)
{
    EXPECT_EQ(SiteLogic::carouselFilename(u"Trip: day 1"_s, 1, 1), u"Trip day 1"_s);
    EXPECT_EQ(SiteLogic::carouselFilename(u"Trip"_s, 2, 3), u"Trip (2)"_s);
    EXPECT_EQ(SiteLogic::carouselFilename(u"..."_s, 10, 12), u"下載 (10)"_s);
}

/*
 * Checks how text taken from a page becomes a title or a meta value: blanks collapse, invisible
 * characters go, length stops at 80 characters, and a small set of entities is decoded once. Most
 * tests walk a table of inputs and expected results, where nullopt means nothing usable was found.
 * The last test works differently: it builds its expected values with regular expressions and
 * requires metaContent to agree with them on awkward markup.
 */
#include "sites/PageHelpers.h"
#include "sites/RE.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::cleanTitle;
using SiteParsers::metaContent;
using SiteParsers::titleText;

TEST(CleanTitle, CollapsesTrimsAndDropsInvisibles)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {u"  Sun\u200Bset\nover  the\tbay \u00A0"_s, u"Sunset over the bay"_s},
        {u"\uFEFF \u200D\r\n \u2028"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"a\u2029b"_s, u"ab"_s},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(cleanTitle(in), out) << (in ? in->toStdString() : "none");
}

TEST(CleanTitle, CutsAtEightyUserPerceivedCharacters)
{
    EXPECT_EQ(cleanTitle(QString(100, u'x')), QString(80, u'x'));
    // Each flag is two code points; the cut must not split one.
    QString flags;
    for (int i = 0; i < 85; ++i)
        flags += u"🇹🇼"_s;
    const auto cut = cleanTitle(flags);
    ASSERT_TRUE(cut);
    // Each flag is two surrogate pairs, so four UTF-16 units: the 85 flags hold 340 units and the
    // cut leaves 320.
    EXPECT_EQ(cut->size(), 80 * 4);
    EXPECT_TRUE(cut->endsWith(u"🇹🇼"_s));
}

TEST(TitleText, DecodesEntitiesOnceInOrder)
{
    // Decoded text is not scanned again, so "&#x26;#x41;" stops at "&#x41;". A surrogate or a
    // value above U+10FFFF stays as written. 0x100000041 is 2^32 + 0x41, so a reader that wrapped
    // at 32 bits would wrongly give "A".
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"Tom &amp; Jerry", u"Tom & Jerry"},
        {u"&amp;amp; stays an entity", u"&amp; stays an entity"},
        {u"&quot;Hi&quot; &#39;x&#39; &lt;b&gt;", u"\"Hi\" 'x' <b>"},
        {u"&#x4E2D;&#x4e2d;文", u"中中文"},
        {u"&#xD800; kept", u"&#xD800; kept"},
        {u"&#x110000; kept", u"&#x110000; kept"},
        {u"&#x00000041;", u"A"},
        {u"&#x100000041; kept", u"&#x100000041; kept"},
        {u"&#65; decimal kept", u"&#65; decimal kept"},
        {u"it&#039;s", u"it's"},
        {u"&nbsp;named kept", u"&nbsp;named kept"},
        {u"&#x26;#x41;", u"&#x41;"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(titleText(QString::fromUtf16(in)), QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
    EXPECT_EQ(titleText(std::nullopt), std::nullopt);
    // The entity decodes to a zero-width space, which cleaning then drops; this fails if cleaning
    // runs before decoding.
    EXPECT_EQ(titleText(u" &#x200B; "_s), std::nullopt);
}

TEST(MetaContent, FindsFirstTagWithContent)
{
    const QString page = uR"(<html><head>
<META NAME="description" content='A &amp; B'>
<meta property="og:image">
<meta property='og:image' content="https://cdn.example.com/a.jpg?x=1&amp;y=2">
<meta property="og:image" content="https://cdn.example.com/second.jpg">
<meta property="og:title" content="He said &quot;no">
<meta property="og:titleX" content="wrong">
<meta name="twitter:title" content="It's">
<meta property="og:video" content="">
</head></html>)"_s;
    // The first og:image tag has no content and is passed over, while og:video has an empty one,
    // which counts as found. In og:title the &quot; becomes a quote after the value's end is
    // known, so it does not cut the value.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"description", u"A & B"_s},
        {"og:image", u"https://cdn.example.com/a.jpg?x=1&y=2"_s},
        {"OG:IMAGE", u"https://cdn.example.com/a.jpg?x=1&y=2"_s},
        {"og:title", u"He said \"no"_s},
        {"twitter:title", u"It"_s}, // a quote of either kind ends the value
        {"og:video", u""_s},
        {"og:missing", std::nullopt},
        {"og:(", std::nullopt}, // metacharacters are taken literally
    };
    for (const auto &[prop, out] : cases)
        EXPECT_EQ(metaContent(page, QString::fromUtf8(prop)), out) << prop;
    // The dot stands in the page here, so page text must not act as a pattern either.
    EXPECT_EQ(metaContent(u"<meta property=\"og:t.tle\" content=\"x\">"_s, u"og:title"_s), std::nullopt);
}

TEST(MetaContent, ReadsAsThePatterns)
{
    // The tag pattern, then the property and content patterns inside each tag.
    const auto byPatterns = [](const QString &html, const QString &property) -> std::optional<QString> {
        const QString quote = u"[\"']"_s;
        for (const QStringList &tag : RE::all(u"<meta\\s+[^>]*>"_s, html, RE::caseInsensitive)) {
            // Nothing is required before "name=", so xname='og:image' matches too. The opening and
            // closing quotes may differ in kind.
            if (!RE::matches(u"(?:property|name)="_s + quote + QRegularExpression::escape(property) + quote, tag[0],
                             RE::caseInsensitive))
                continue;
            // A tag ends at its first ">", even inside quotes: content="<b>" is cut before its
            // closing quote, so this finds no value and the loop moves on.
            if (const auto m = RE::first(u"content="_s + quote + u"([^\"']*)"_s + quote, tag[0], RE::caseInsensitive))
                return m->at(1);
        }
        return std::nullopt;
    };
    const char *pages[] = {
        "<meta property='og:image' content='a'><META\nNAME=\"og:image\" CONTENT=\"b\">",
        "<meta><meta property=og:image content='x'><meta  name='og:image'content='glued'>",
        // A tag inside another, one left open, and a content that never closes.
        "<meta a='<meta name=\"og:image\" content=\"inner\">'> <meta name='og:image' content='open",
        "<meta property=\"og:image\" content=\"x\" content=\"y\"><meta xname='og:image' content=''>",
        "<meta property='og:image\" content=\"q\"'><meta property='og:imagex' content='no'>",
        "<meta\xc2\xa0property='OG:\xc4\xb0MAGE' content='dotted'><meta property='og:image' content='\xc5\xbf'>",
        "<meta <meta <meta name='og:image' content='last'>",
        "<meta property='og:image' content=\"<b>\">",
        "<meta name='' content='empty name'>",
        "",
    };
    for (const char *text : pages) {
        const QString html = QString::fromUtf8(text);
        // The empty property matches name='' and must yield "empty name".
        for (const QString &property : {u"og:image"_s, u"OG:image"_s, u""_s}) {
            const auto expected = byPatterns(html, property);
            const auto got = metaContent(html, property);
            // metaContent decodes the basic entities; none of these values hold one.
            EXPECT_EQ(got, expected) << text << " / " << property.toStdString();
        }
    }
}

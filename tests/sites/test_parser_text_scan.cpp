/*
 * Compares TextScan with plain RE calls on the same texts, so the expected matches are computed
 * and not written down. The tests cover anchored searches for one pattern, firsts for several
 * patterns in one walk, and elements for tag blocks. The texts hold near misses, such as an anchor
 * without a match behind it, because a shortcut would go wrong there first.
 */
#include "sites/TextScan.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// TextScan must answer exactly as RE does; only the way there differs.

TEST(TextScan, AnchoredSearchesAnswerAsRE)
{
    struct Case
    {
        const char16_t *pattern;
        RE::Options options;
        // A literal with which the pattern begins in each row. A match can start only where it
        // stands, so the scan may pass over all other text.
        const char16_t *anchor;
        const char16_t *text;
    };
    // The ~ delimiter is needed because some patterns contain )", which would end a plain raw
    // string. In the first row "mediaType":"a" has the anchor but no digit, so the scan must go on
    // to 7 and 8. In aXaXaXa aXa the matches start at 0, 4 and 8; the occurrence at 2 overlaps the
    // first and is skipped.
    const Case cases[] = {
        {uR"~("mediaType":"?(\d)"?)~",
         {},
         uR"~("mediaType":)~",
         uR"~(x"mediaType":"a", "mediaType":7 "mediaType":"8")~"},
        {uR"~("streams":\{([^{}]*)\})~", {}, uR"~("streams":)~", uR"~("streams":{"a":{}} "streams":{"HD":"h"})~"},
        {uR"~("url":"(https://img\.example\.com/p/[^"]+)")~",
         {},
         uR"~("url":)~",
         uR"~("url":"https://other/" "url":"https://img.example.com/p/1.jpg" "url":"https://img.example.com/p/2.jpg")~"},
        {uR"~(aXa)~", {}, uR"~(aXa)~", uR"~(aXaXaXa aXa)~"},           // overlapping occurrences
        {uR"~(Id:\d+)~", {}, uR"~(Id:)~", uR"~(id:1 Id:2 Id: Id:3)~"}, // the probe is not the first character
        {uR"~(<meta\s+[^>]*>)~", RE::caseInsensitive, uR"~(<meta)~", uR"~(<META name="a"><meta><Meta  x><metax>)~"},
        {uR"~(end)~", {}, uR"~(end)~", uR"~(the end)~"},
        {uR"~(none)~", {}, uR"~(none)~", uR"~()~"},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern), anchor = QString::fromUtf16(c.anchor),
                      text = QString::fromUtf16(c.text);
        const TextScan scan(text);
        EXPECT_EQ(scan.all(pattern, c.options, anchor), RE::all(pattern, text, c.options)) << text.toStdString();
        EXPECT_EQ(scan.first(pattern, c.options, anchor), RE::first(pattern, text, c.options)) << text.toStdString();
        // Leaving out the anchor must not change the answer.
        EXPECT_EQ(scan.all(pattern, c.options), RE::all(pattern, text, c.options)) << text.toStdString();
    }
}

// One walk for several keys answers as a search for each.
TEST(TextScan, OneWalkAnswersAsEachSearch)
{
    // Pairs of pattern and anchor. The anchors end with the tail passed to firsts, except for x:.
    const QList<TextScan::Search> searches{
        {uR"~("mediaType":"?(\d)"?)~"_s, uR"~("mediaType":)~"_s},
        {uR"~("streams":\{([^{}]*)\})~"_s, uR"~("streams":)~"_s},
        {uR"~("url":"(https://img\.example\.com/p/[^"]+)")~"_s, uR"~("url":)~"_s},
        {uR"~("a":)~"_s, uR"~("a":)~"_s},       // an anchor inside another key's text
        {uR"~(x:(\d))~"_s, uR"~(x:)~"_s},       // not ending with the tail: searched on its own
        {uR"~("bad":(()~"_s, uR"~("bad":)~"_s}, // a pattern that does not compile
    };
    // In the third text the tail appears without a key before it, and the first "mediaType": is
    // followed by text and no digit. The answer must come from the second one, with 5.
    const char16_t *texts[] = {
        uR"~(x"mediaType":"a", "mediaType":7 "streams":{"a":{}} "streams":{"HD":"h"} x:1)~",
        uR"~("url":"https://other/" "url":"https://img.example.com/p/1.jpg" "a": "bad":()~",
        uR"~(":":"mediaType":"mediaType":5)~",
        uR"~()~",
        uR"~(no keys here)~",
    };
    for (const char16_t *t : texts) {
        const QString text = QString::fromUtf16(t);
        const TextScan scan(text);
        const auto found = scan.firsts(searches, {}, u"\":");
        // Must stop the test on a mismatch, because the loop below indexes found by the position
        // of each search.
        ASSERT_EQ(found.size(), searches.size());
        for (qsizetype i = 0; i < searches.size(); ++i)
            EXPECT_EQ(found[i], RE::first(searches[i].pattern, text)) << text.toStdString() << " #" << i;
    }
    // Nothing on text the engine would not search.
    QString broken = QString::fromUtf16(texts[0]);
    // A high surrogate with no partner makes the text invalid UTF-16, which the regular expression
    // engine refuses. The rest of the text does hold matches, so the empty answers come from this
    // one character.
    broken.append(QChar(0xD800));
    for (const auto &answer : TextScan(broken).firsts(searches, {}, u"\":"))
        EXPECT_EQ(answer, std::nullopt);
}

TEST(TextScan, ElementsAnswerAsTheLazyPattern)
{
    // The opening part of the pattern is shared by the callback and the reference search, so both
    // judge tags by the same rule. [^>]* keeps the match within the first >.
    const QString open = uR"~(<script[^>]*type=["']application/json["'][^>]*>)~"_s;
    // Called with one whole opening tag. The added ^ and $ make the pattern cover all of it and
    // not just a part.
    const auto isJSON = [&](QStringView tag) {
        return RE::matches(u"^"_s + open + u"$"_s, tag.toString(), RE::caseInsensitive);
    };
    // An unclosed block runs on to the next </script> and takes the second opening tag in as
    // content. In "<script <script type=" the element starts at the first <script, because [^>]*
    // runs across the second.
    const char16_t *pages[] = {
        uR"~(<script type="application/json">{"a":1}</script><script>x</script><SCRIPT TYPE='Application/JSON'>[2]</Script>)~",
        uR"~(<script data-x="a>b" type="application/json">no</script>)~",
        uR"~(<script type="text/javascript" data-type="application/json">{}</script>)~",
        uR"~(<script type="application/json">unclosed <script type="application/json">also</script>)~",
        uR"~(<script type="application/json">no close at all)~",
        uR"~(<script <script type="application/json">inner</script>)~",
        uR"~(<scripttype="application/json">glued</script>)~",
        uR"~(<script type="application/json"><script type="application/json">nested</script></script>)~",
        uR"~(<script type="application/json")~",
    };
    for (const char16_t *page : pages) {
        const QString text = QString::fromUtf16(page);
        QList<QStringList> expected;
        // dotAll lets the content span line breaks. m[0] is the whole element and m[1] the text
        // between the tags, the pair that elements must return.
        for (const QStringList &m : RE::all(open + u"(.*?)</script>"_s, text, RE::caseInsensitive | RE::dotAll))
            expected.append({m[0], m[1]});
        EXPECT_EQ(TextScan(text).elements(u"<script"_s, Qt::CaseInsensitive, isJSON, u"</script>"_s), expected)
            << text.toStdString();
    }
}

/*
 * Feeds saved pages and hand-written JSON texts to the Instagram and Threads parsers and compares
 * the resulting titles, media items and cover lists with expected ones. Page tests go through
 * parseMetaHTML with a short code that picks the post, the rule table hands block texts straight
 * to parseMetaJSONTexts, and the cover test calls igCoverCandidates. The last test has no expected
 * values of its own: it runs parseMetaHTMLUtf8 on bytes and parseMetaHTML on the decoded text and
 * demands equal answers. The helpers in the anonymous namespace build the expected URLs and must
 * spell them exactly as the fixtures do.
 */
#include "sites/SiteParsers.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::igCoverCandidates;
using SiteParsers::parseMetaHTML;
using SiteParsers::parseMetaJSONTexts;

namespace {

// Prefix of the expected fixture URLs; the helpers and the meta-tag cases append the path.
const QString cdn = u"https://scontent-tpe1-1.cdninstagram.com/"_s;

// The size goes only into the stp part of the query: image("470000001_640", 640, 800) ends its
// file name in 470000001_640_n.jpg and carries p640x800.
QString image(const char *name, int w, int h)
{
    // The arg calls fill %1, %2 and %3 in turn. The name goes in first, so a name that itself held
    // %2 or %3 would be changed by the later calls.
    return cdn
        + u"v/t51.2885-15/%1_n.jpg?stp=dst-jpg_e35_p%2x%3&_nc_ht=scontent-tpe1-1.cdninstagram.com&oh=00_AYB&oe=6771A2B3"_s
              .arg(QString::fromUtf8(name))
              .arg(w)
              .arg(h);
}

// Takes no size, so two video URLs differ in the name alone.
QString video(const char *name)
{
    return cdn
        + u"o1/v/t16/f2/m86/%1.mp4?efg=eyJ2ZW5jb2RlX3RhZyI6Inh&_nc_ht=scontent-tpe1-1.cdninstagram.com"_s.arg(
            QString::fromUtf8(name));
}

// The order of urls is part of the expectation, because the parser must return the candidates
// ranked.
MediaItem imageItem(QStringList urls) { return {MediaKind::image, std::move(urls), {}, {}}; }

} // namespace

// The ranking is by width times height: 1080x1350 gives 1,458,000, both 750x938 entries give
// 703,500 and 640x800 gives 512,000. The tie shows that the sort must be stable.
TEST(InstagramPage, SingleImageRanksCandidatesByArea)
{
    const auto post = parseMetaHTML(parserFixtureText("instagram_image.html"), u"C9xQ2mVrT4k"_s);
    EXPECT_EQ(post.title, u"台北的夕陽 #sunset #taipei"_s);
    // The larger http:// candidate is ignored; the two equal areas keep their order; at most four.
    const QList<MediaItem> expected{imageItem({image("470000001_1080", 1080, 1350), image("470000001_750a", 750, 938),
                                               image("470000001_750b", 750, 938), image("470000001_640", 640, 800)})};
    EXPECT_EQ(post.items, expected);
}

// The cover test finds a picture in this same fixture, yet no image item is expected here: a post
// with video versions becomes one video item whose URLs are alternatives for the same clip.
TEST(InstagramPage, VideoPostPrefersVideoVersions)
{
    const auto post = parseMetaHTML(parserFixtureText("instagram_video.html"), u"DA1bC2dE3fG"_s);
    EXPECT_EQ(post.title, u"Clip on Instagram"_s); // no caption: og:title
    const QList<MediaItem> expected{{MediaKind::video, {video("AQN1080"), video("AQN640"), video("AQN480")}, {}, {}}};
    EXPECT_EQ(post.items, expected);
}

TEST(InstagramPage, CarouselTakesTheFullestCopyOfThePost)
{
    // The feed preview holds one slide, the detail block all three.
    const auto post = parseMetaHTML(parserFixtureText("instagram_carousel.html"), u"DB7hJ8kL9mN"_s);
    EXPECT_EQ(post.title, u"三張照片與一段影片"_s);
    // Slides keep their order in the post, while the candidates within a slide are ranked by area.
    // For the second slide that is 2,073,600, then 1,166,400, 518,400 and 230,400.
    const QList<MediaItem> expected{
        {MediaKind::video, {video("AQS1_1080"), video("AQS1_720")}, {}, {}},
        imageItem({image("490000003_s2_c", 1440, 1440), image("490000003_s2_a", 1080, 1080),
                   image("490000003_s2_b", 720, 720), image("490000003_s2_d", 480, 480)}),
        imageItem({image("490000003_s3", 1080, 1350)}),
    };
    EXPECT_EQ(post.items, expected);
}

// The call passes no hint about the site, so one code path must serve Instagram and Threads pages
// alike. Ranking works as before: 1440x1800 comes ahead of 720x900.
TEST(InstagramPage, ThreadsPostSharesTheLayout)
{
    const auto post = parseMetaHTML(parserFixtureText("threads_post.html"), u"DC3pQ4rS5tU"_s);
    EXPECT_EQ(post.title, u"Threads 上的貼文"_s);
    const QList<MediaItem> expected{
        imageItem({image("500000004_a", 1440, 1800), image("500000004_a_small", 720, 900)}),
        imageItem({image("500000004_b", 1080, 1080)}),
    };
    EXPECT_EQ(post.items, expected);
}

// When no JSON block yields the post, the title and at most one picture come from the meta tags.
// The title must survive even where the picture is refused, as in the malformed Threads row.
TEST(InstagramPage, BrokenJSONFallsBackToMetaTags)
{
    struct Case
    {
        const char *fixture;
        const char *code;
        std::optional<QString> title;
        QList<MediaItem> items;
    };
    const Case cases[] = {
        {"instagram_malformed.html",
         "C9xQ2mVrT4k",
         u"Example Photos on Instagram: \"台北的夕陽\""_s,
         {imageItem({cdn + u"v/t51.2885-15/470000001_og_n.jpg?stp=c0.135.1080.1080a_dst-jpg&_nc_ht=x"_s})}},
        // og:image is not public here, so nothing is found.
        {"threads_malformed.html", "DC3pQ4rS5tU", u"example.threads (@example.threads) on Threads"_s, {}},
        {"instagram_truncated.html",
         "DB7hJ8kL9mN",
         u"Carousel on Instagram"_s,
         {imageItem({cdn + u"v/t51.2885-15/490000003_og_n.jpg"_s})}},
        {"threads_truncated.html",
         "DC3pQ4rS5tU",
         u"example.threads (@example.threads) on Threads"_s,
         {imageItem({cdn + u"v/t51.2885-15/500000004_og_n.jpg"_s})}},
        // A code the page does not hold: only the meta tags.
        {"instagram_image.html",
         "Xnotthere00",
         u"Example Photos on Instagram: \"台北的夕陽\""_s,
         {imageItem({cdn + u"v/t51.2885-15/470000001_og_n.jpg?stp=c0.135.1080.1080a_dst-jpg&_nc_ht=x"_s})}},
    };
    for (const auto &c : cases) {
        const auto post = parseMetaHTML(parserFixtureText(c.fixture), QString::fromUtf8(c.code));
        EXPECT_EQ(post.title, c.title) << c.fixture;
        EXPECT_EQ(post.items, c.items) << c.fixture;
    }
    // With no og:title the description becomes the title, trimmed at both ends. There is no image
    // tag, so the item list stays empty.
    const QString bare = u"<meta property=\"og:description\" content=\"  only a description \">"_s;
    EXPECT_EQ(parseMetaHTML(bare, u"abc"_s), (SiteParsers::ParsedPost{u"only a description"_s, {}}));
}

// Tests which objects count as the wanted post and which of several copies wins. The texts are
// what would stand between the script tags, so no HTML rule can influence the result.
TEST(InstagramJSON, PostDictionaryRules)
{
    const QString code = u"ABC123"_s;
    // Returns one candidate object as JSON text, ready to be put inside a candidates array.
    const auto candidate = [](const char *name, int w, int h) {
        return u"{\"url\":\"https://cdn.example.com/%1.jpg\",\"width\":%2,\"height\":%3}"_s.arg(QString::fromUtf8(name))
            .arg(w)
            .arg(h);
    };
    // b has four times the area of a (400 against 100). Where a row offers both and a is still
    // expected, the order of the blocks has decided and not the picture size.
    const QString a = candidate("a", 10, 10), b = candidate("b", 20, 20);
    struct Case
    {
        const char *what;
        // One string for each JSON block, in page order.
        QStringList texts;
        // Only the number of items is compared here; the check after the table looks at the URLs.
        int items;
        std::optional<QString> title;
    };
    // In the mixed carousel, 1 and "x" are dropped and the one object remains, giving one item. In
    // the null row the presence of the key video_versions marks the object as the post, whatever
    // its value, so the caption is taken although there are no items.
    const Case cases[] = {
        {"empty carousel is a single post",
         {u"{\"code\":\"ABC123\",\"carousel_media\":[],\"image_versions2\":{\"candidates\":[%1]}}"_s.arg(a)},
         1,
         {}},
        {"carousel elements that are not objects are dropped",
         {u"{\"code\":\"ABC123\",\"carousel_media\":[1,\"x\",{\"image_versions2\":{\"candidates\":[%1]}}]}"_s.arg(a)},
         1,
         {}},
        {"a code that only contains the short code is another post",
         {u"{\"code\":\"ABC1234\",\"image_versions2\":{\"candidates\":[%1]}}"_s.arg(a)},
         0,
         {}},
        {"a block without any post key is not read",
         {u"{\"code\":\"ABC123\",\"image_versions\":{\"candidates\":[%1]}}"_s.arg(a)},
         0,
         {}},
        {"a post key with null still collects the post",
         {u"{\"code\":\"ABC123\",\"video_versions\":null,\"caption\":{\"text\":\"cap\"}}"_s},
         0,
         u"cap"_s},
        {"equal counts keep the earlier post and its caption",
         {u"{\"code\":\"ABC123\",\"image_versions2\":{\"candidates\":[%1]},\"caption\":{\"text\":\"first\"}}"_s.arg(a),
          u"{\"code\":\"ABC123\",\"image_versions2\":{\"candidates\":[%1]},\"caption\":{\"text\":\"second\"}}"_s.arg(
              b)},
         1,
         u"first"_s},
        {"unreadable blocks are skipped", {u"{\"code\":\"ABC123\",\"image_versions2\":"_s}, 0, {}},
    };
    for (const auto &c : cases) {
        // The parser fills this argument only when it comes in empty, so each row needs a fresh
        // one; otherwise the caption of one row would carry over to the next.
        std::optional<QString> title;
        const auto items = parseMetaJSONTexts(c.texts, code, title);
        EXPECT_EQ(items.size(), c.items) << c.what;
        EXPECT_EQ(title, c.title) << c.what;
    }

    // A code written as a number matches by its decimal text.
    std::optional<QString> none;
    EXPECT_EQ(parseMetaJSONTexts({u"{\"code\":12345678,\"image_versions2\":{\"candidates\":[%1]}}"_s.arg(a)},
                                 u"12345678"_s, none)
                  .size(),
              1);

    // A title handed in is kept; equal counts keep the earlier list.
    std::optional<QString> title = u"given"_s;
    // The first block has a caption that would fill an empty title, which makes the check on
    // "given" meaningful.
    const QStringList two{
        u"{\"code\":\"ABC123\",\"image_versions2\":{\"candidates\":[%1]},\"caption\":{\"text\":\"x\"}}"_s.arg(a),
        u"{\"code\":\"ABC123\",\"image_versions2\":{\"candidates\":[%1]}}"_s.arg(b)};
    const auto items = parseMetaJSONTexts(two, code, title);
    EXPECT_EQ(title, u"given"_s);
    // One item against one item is a tie, so a.jpg stays although the later block offers the
    // larger b.jpg.
    EXPECT_EQ(items, QList<MediaItem>{imageItem({u"https://cdn.example.com/a.jpg"_s})});
}

// The opening tag is judged as plain text up to its first >, not as parsed attributes. The quoted
// type may therefore follow another attribute without a space, or even be the end of data-type.
TEST(InstagramPage, OnlyScriptBlocksOfTypeJSONAreRead)
{
    // The candidate has no width or height and must still count as an item.
    const QString post =
        u"{\"code\":\"ABC123\",\"image_versions2\":{\"candidates\":[{\"url\":\"https://cdn.example.com/a.jpg\"}]}}"_s;
    // The second member tells whether the block behind the tag is expected to be read.
    const std::pair<QString, bool> cases[] = {
        {u"<script type=\"application/json\" data-sjs>"_s, true},
        {u"<SCRIPT TYPE='Application/JSON'>"_s, true},
        {u"<script nonce=\"x\"type=\"application/json\">"_s, true},
        {u"<script type=\"application/json'>"_s, true}, // either quote closes
        {u"<script data-type=\"application/json\">"_s, true},
        {u"<script type=\"application/ld+json\">"_s, false},
        {u"<script type=application/json>"_s, false},
        {u"<script data-x=\"a>b\" type=\"application/json\">"_s, false}, // the tag ended at the first >
        {u"<script>"_s, false},
    };
    for (const auto &[tag, read] : cases) {
        // The content is the same for each tag, so the tag alone decides. The page has no meta
        // tags, so a block that is not read gives 0 items and not a fallback picture.
        const QString page = u"<html><body>"_s + tag + post + u"</script></body></html>"_s;
        EXPECT_EQ(parseMetaHTML(page, u"ABC123"_s).items.size(), read ? 1 : 0) << tag.toStdString();
    }
}

TEST(InstagramCover, CandidatesOfTheFirstBlockThatHasThem)
{
    EXPECT_EQ(igCoverCandidates(parserFixtureText("instagram_video.html"), u"DA1bC2dE3fG"_s),
              QStringList{image("480000002_cover", 1080, 1920)});
    // The preview's block matches but has no candidates, so the detail block decides.
    const QStringList carousel = igCoverCandidates(parserFixtureText("instagram_carousel.html"), u"DB7hJ8kL9mN"_s);
    ASSERT_FALSE(carousel.isEmpty());
    EXPECT_EQ(carousel, QStringList{image("490000003_cover", 1080, 1920)});
    // The JSON is unreadable and the og:image is not public, so neither source gives a cover and
    // the list is empty.
    EXPECT_EQ(igCoverCandidates(parserFixtureText("threads_malformed.html"), u"DC3pQ4rS5tU"_s), QStringList{});
    // With unreadable JSON the cover comes from og:image, the same URL that the fallback test
    // expects as the post's picture.
    EXPECT_EQ(igCoverCandidates(parserFixtureText("instagram_malformed.html"), u"C9xQ2mVrT4k"_s),
              QStringList{cdn + u"v/t51.2885-15/470000001_og_n.jpg?stp=c0.135.1080.1080a_dst-jpg&_nc_ht=x"_s});
}

// The resolver reads the fetched bytes without decoding the page; every
// answer must be the decoded page's, including where the bytes are not valid
// UTF-8 or a caseless word is spelt with "ſ".
TEST(InstagramPage, BytesAnswerAsTheDecodedPage)
{
    // The page is kept as bytes because some rows are not valid UTF-8 and would be altered by a
    // trip through QString.
    struct Case
    {
        QByteArray page;
        QString code;
    };
    QList<Case> cases;
    // These rows carry no expected result. The decoded page's answer is the measure, whichever
    // code a fixture is paired with.
    const std::pair<const char *, const char *> fixtures[] = {
        {"instagram_image.html", "C9xQ2mVrT4k"},     {"instagram_video.html", "DA1bC2dE3fG"},
        {"instagram_carousel.html", "DB7hJ8kL9mN"},  {"threads_post.html", "DC3pQ4rS5tU"},
        {"instagram_malformed.html", "C9xQ2mVrT4k"}, {"instagram_truncated.html", "C9xQ2mVrT4k"},
        {"threads_malformed.html", "DC3pQ4rS5tU"},   {"threads_truncated.html", "DC3pQ4rS5tU"},
    };
    for (const auto &[name, code] : fixtures)
        cases.append({parserFixture(name), QString::fromLatin1(code)});

    const QByteArray post = R"({"code":"ABC123","caption":{"text":"caf\u00e9 X"},)"
                            R"("image_versions2":{"candidates":[{"url":"https://cdn.example.com/a.jpg"}]}})";
    // The meta tags name og.jpg while the block names a.jpg. If only one of the two functions
    // reads the block, the items differ and the row fails.
    const QByteArray og = R"(<meta property="og:title" content="Title"><meta property="og:image" )"
                          R"(content="https://cdn.example.com/og.jpg">)";
    // Byte escapes need ordinary literals, since raw strings do not interpret them. The pieces are
    // also split because \x takes as many hex digits as follow: "\xBFcript" would swallow the c.
    const QByteArray tags[] = {
        R"(<script type="application/json">)",
        R"(<SCRIPT TYPE='Application/JSON'>)",
        "<\xC5\xBF"
        R"(cript type="application/j)"
        "\xC5\xBF"
        R"(on">)", // "ſ" folds to "s"
        "<\xC5"
        R"(cript type="application/json">)", // a broken character is not an "s"
        R"(<script type="application/json" data-x=")"
        "\xE2\x82"
        R"(">)",
        "<script \xFF"
        R"(type="application/json">)",
        R"(<script type=")"
        "\xE2"
        R"(application/json">)",
        R"(<script data-x="a>b" type="application/json">)",
        R"(<script type="application/ld+json">)",
        "<script>",
    };
    // The third spells its s as "ſ", which caseless matching accepts. The last has "ï" in place of
    // the i, which is no case variant of i, so it does not close the block.
    const QByteArray closes[] = {"</script>", "</SCRIPT>",
                                 "</\xC5\xBF"
                                 "cript>",
                                 "</scr\xC3\xAF"
                                 "pt>"};
    // Decoding turns invalid bytes into replacement characters, and the byte reader must arrive at
    // the same text. FF can never occur in UTF-8. The QByteArray copies are needed because replace
    // works in place and post is const.
    const QByteArray bodies[] = {
        post,
        post + "\xE2\x82", // broken at the block's end
        "\xF0\x9F" + post, // broken at its start
        QByteArray(post).replace("caf\\u00e9", "caf\xC3\xA9\xFF"),
        QByteArray(post).replace("a.jpg", "\xED\xA0\x80.jpg"), // an encoded surrogate
    };
    // 10 tags, 4 closes and 5 bodies make 200 combinations, each added in two page forms, so 400
    // rows.
    for (const QByteArray &tag : tags)
        for (const QByteArray &close : closes)
            for (const QByteArray &body : bodies) {
                // This form has meta tags to fall back on when the block is not read.
                cases.append(
                    {"<html><head>" + og + "</head><body>" + tag + body + close + "</body></html>", u"ABC123"_s});
                // This form has no meta tags but a second block with the intact post, so the
                // result depends on where the first block is taken to end.
                cases.append({tag + body + close + tag + post + close, u"ABC123"_s});
            }
    // A code that is not ASCII is searched in the decoded blocks.
    cases.append({R"(<script type="application/json">{"code":"\u00e9A","image_versions2":{"candidates":[)"
                  R"({"url":"https://cdn.example.com/e.jpg"}]}}</script>)",
                  u"éA"_s});
    // The same code as above, written as the bytes C3 A9 and not as an escape. The literal breaks
    // before the A, which would otherwise be read as another hex digit.
    cases.append({"<script type=\"application/json\">{\"code\":\"\xC3\xA9"
                  "A\",\"image_versions2\":{\"candidates\":[{"
                  "\"url\":\"https://cdn.example.com/e.jpg\"}]}}</script>",
                  u"éA"_s});

    // A null code: no particular result is fixed, only that both functions treat it alike.
    cases.append({"<script type=\"application/json\">" + post + "</script>", QString()});

    // Counts the rows whose decoded page gives items. Without the bounds after the loop, a table
    // of nothing but empty answers would pass while proving little.
    qsizetype withItems = 0;
    for (const Case &c : cases) {
        const auto decoded = parseMetaHTML(QString::fromUtf8(c.page), c.code);
        EXPECT_EQ(SiteParsers::parseMetaHTMLUtf8(c.page, c.code), decoded) << c.page.toStdString();
        withItems += !decoded.items.isEmpty();
    }
    // The table reaches both the JSON road and the meta-tag road.
    EXPECT_GT(withItems, 0);
    EXPECT_LT(withItems, cases.size());
}

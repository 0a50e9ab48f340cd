/*
 * Checks how the media items of a post are narrowed to those a download should take. The tokens
 * function pulls long identifying runs out of an address, bestMatch uses the runs shared with a
 * hint to find one item, and chooseItems combines that with the intent. The tests follow the same
 * order, so when several fail, the earliest is the place to start.
 */
#include "sites/ChooseItems.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteLogic::bestMatch;
using SiteLogic::chooseItems;
using SiteLogic::tokens;

namespace {

MediaItem image(QStringList urls) { return MediaItem{MediaKind::image, std::move(urls), {}, {}}; }

MediaItem video(QStringList urls) { return MediaItem{MediaKind::video, std::move(urls), {}, {}}; }

} // namespace

TEST(Tokens, DigitRunsAndLongAlphanumericRuns)
{
    // A run of digits needs at least eight, and a mixed run at least twenty characters: the
    // alphabet up to s has 19 and gives nothing, up to t it has 20. Query and fragment are
    // ignored. Percent escapes are decoded first, so a%2012345678 yields 12345678 and not
    // 2012345678.
    const std::pair<const char *, QSet<QString>> cases[] = {
        {"https://example.com/p/1234567/", {}},
        {"https://example.com/p/12345678/", {u"12345678"_s}},
        {"https://example.com/p/1234567890123456789012345/", {u"1234567890123456789012345"_s}},
        {"https://example.com/p/abc1234567890123456789012345/", {u"abc1234567890123456789012345"_s}},
        {"https://example.com/abcdefghijklmnopqrs/", {}},
        {"https://example.com/abcdefghijklmnopqrst/", {u"abcdefghijklmnopqrst"_s}},
        {"https://example.com/v.mp4?id=123456789#12345678", {}},
        {"https://example.com/a%2012345678", {u"12345678"_s}},
        {"https://example.com/x_123456789012345678901234_y", {u"123456789012345678901234"_s}},
        {"12345678 and 87654321", {u"12345678"_s, u"87654321"_s}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(tokens(QString::fromUtf8(text)), expected) << text;
}

TEST(BestMatch, LongestSharedTokenEarlierOnTies)
{
    const MediaItem a = image({u"https://cdn.example.com/12345678_a.jpg"_s});
    const MediaItem b = image({u"https://cdn.example.com/x/12345678_b.jpg"_s});
    const MediaItem c = image({u"https://cdn.example.com/1234567890123_c.jpg"_s});
    const MediaItem empty = image({});

    EXPECT_EQ(bestMatch({a, b}, u"https://example.com/12345678.jpg"_s), a);
    // The hint holds both tokens; c wins with 13 shared digits although a matches earlier with
    // eight.
    EXPECT_EQ(bestMatch({a, b, c}, u"https://example.com/12345678/1234567890123"_s), c);
    // An item without addresses is passed over and does not end the search.
    EXPECT_EQ(bestMatch({empty, b}, u"https://example.com/12345678"_s), b);
    EXPECT_EQ(bestMatch({a}, u"https://example.com/99999999"_s), std::nullopt);
    // A hint without tokens matches nothing, even an identical address.
    const MediaItem plain = image({u"https://example.com/a.jpg"_s});
    EXPECT_EQ(bestMatch({plain}, u"https://example.com/a.jpg"_s), std::nullopt);
}

TEST(ChooseItems, ByIntentAndHint)
{
    const MediaItem v1 = video({u"https://v.example.com/11111111.mp4"_s});
    const MediaItem i1 = image({u"https://i.example.com/22222222.jpg"_s});
    const MediaItem v2 = video({u"https://v.example.com/33333333.mp4"_s});
    const MediaItem none = video({});
    const QList<MediaItem> items{v1, none, i1, v2};
    // Shares the token 22222222 with i1 but is not its address, so a match must come from the
    // token.
    const QString hitImage = u"https://i.example.com/22222222_small.jpg"_s;
    const QString miss = u"https://i.example.com/44444444.jpg"_s;

    struct Case
    {
        std::optional<QString> hint;
        DownloadIntent intent;
        QList<MediaItem> expected;
    };
    // The post intent ignores the hint and takes every item that has addresses, in order. The
    // image intent needs a match and otherwise gives nothing. The video intent takes the matched
    // item even if it is an image, and without a match falls back to all videos with addresses.
    const Case cases[] = {
        {std::nullopt, DownloadIntent::post, {v1, i1, v2}},
        {hitImage, DownloadIntent::post, {v1, i1, v2}},
        {hitImage, DownloadIntent::image, {i1}},
        {hitImage, DownloadIntent::video, {i1}},
        {std::nullopt, DownloadIntent::image, {}},
        {miss, DownloadIntent::image, {}},
        {std::nullopt, DownloadIntent::video, {v1, v2}},
        {miss, DownloadIntent::video, {v1, v2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chooseItems(items, c.hint, c.intent), c.expected)
            << (c.hint ? c.hint->toStdString() : "no hint") << ' ' << int(c.intent);
    // With no usable video the result is empty; the image is not taken instead.
    EXPECT_EQ(chooseItems({none, i1}, std::nullopt, DownloadIntent::video), QList<MediaItem>{});
}

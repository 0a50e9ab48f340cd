#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"

#include "parser_testing.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using SiteParsers::parseTvcf;
using SiteParsers::tvcfCoverCandidates;

namespace {

const QString vod = u"https://stream.tvcf.co.kr/vod/A000512345/"_qs;

QString page(const QString &title, const QString &json)
{
    return u"<html><head><title>"_qs + title + u"</title></head><body><script>self.__next_f.push([1,\""_qs + json
        + u"\"])</script></body></html>"_qs;
}

} // namespace

TEST(Tvcf, PlayPage)
{
    const TvcfPage expected{
        u"새 광고 필름"_qs,
        // Quality names first; "zeta" repeats HD's address; "caption" is no address.
        {vod + u"org.mp4?token=ab&exp=1"_qs, vod + u"hd.mp4?token=ab&exp=1"_qs, vod + u"m.mp4"_qs, vod + u"alt.m3u8"_qs},
        u"1"_qs,
        std::nullopt,
        u"dQw4w9WgXcQ"_qs,
        false,
    };
    EXPECT_EQ(parseTvcf(parserFixtureText("tvcf_play.html")), expected);
    EXPECT_EQ(tvcfCoverCandidates(parserFixtureText("tvcf_play.html")),
              (QStringList{u"https://image.tvcf.co.kr/media/cut/A000512345/cut1.jpg"_qs,
                           u"https://image.tvcf.co.kr/media/cut/A000512345/cut2.jpg"_qs}));
}

TEST(Tvcf, PrintPageWithoutStreamsBlock)
{
    const QString print = u"https://stream.tvcf.co.kr/print/P0001/"_qs;
    const TvcfPage expected{
        u"인쇄 광고"_qs,
        {print + u"a.mp4"_qs, print + u"b.mp4"_qs, print + u"c.mp4"_qs},
        u"2"_qs,
        u"https://image.tvcf.co.kr/media/print/P0001/full.jpg"_qs,
        std::nullopt,
        true,
    };
    EXPECT_EQ(parseTvcf(parserFixtureText("tvcf_print.html")), expected);
    EXPECT_EQ(tvcfCoverCandidates(parserFixtureText("tvcf_print.html")),
              QStringList{u"https://image.tvcf.co.kr/media/print/P0001/thumb.jpg"_qs});
}

TEST(Tvcf, FieldRules)
{
    // Eleven fallback addresses: names url0..url10 sort as text, so url10 comes right after url1.
    QString eleven;
    for (int i = 0; i < 11; ++i)
        eleven += u" https://stream.tvcf.co.kr/v/%1.mp4"_qs.arg(i);
    const auto many = parseTvcf(page(u"x"_qs, eleven));
    ASSERT_EQ(many.streams.size(), 11);
    EXPECT_EQ(many.streams[1], u"https://stream.tvcf.co.kr/v/1.mp4"_qs);
    EXPECT_EQ(many.streams[2], u"https://stream.tvcf.co.kr/v/10.mp4"_qs);

    const auto digitWins = parseTvcf(page(u"x"_qs, uR"({\"mediaType\":\"1\",\"contentType\":\"PRINT\"})"_qs));
    EXPECT_EQ(digitWins.mediaType, u"1"_qs);
    EXPECT_FALSE(digitWins.isPrint);

    const auto later = parseTvcf(page(u"x"_qs, uR"({\"streams\":{\"HD\":\"https://a/1\",\"HD\":\"https://a/2\",\"SD\":\"ftp://a\"}})"_qs));
    EXPECT_EQ(later.streams, QStringList{u"https://a/2"_qs});

    const auto noTitle = parseTvcf(u"<html><body>nothing</body></html>"_qs);
    EXPECT_EQ(noTitle, TvcfPage{});
    EXPECT_EQ(parseTvcf(page(u" | TVCF "_qs, {})).title, std::nullopt);
    EXPECT_EQ(parseTvcf(page(u"A | B | TVCF"_qs, {})).title, u"A | B"_qs);
    EXPECT_EQ(parseTvcf(page(u"TVCF 명작"_qs, {})).title, u"TVCF 명작"_qs);

    // Malformed and truncated pages give fewer fields, never a failure.
    const auto malformed = parseTvcf(parserFixtureText("tvcf_malformed.html"));
    EXPECT_EQ(malformed, (TvcfPage{u"광고"_qs, {}, {}, {}, {}, false}));
    const auto truncated = parseTvcf(parserFixtureText("tvcf_truncated.html"));
    EXPECT_EQ(truncated.title, u"새 광고 필름"_qs);
    EXPECT_EQ(truncated.youtubeID, u"dQw4w9WgXcQ"_qs);
    // The streams block never closes, so the bare streaming-host search takes over.
    EXPECT_EQ(truncated.streams, QStringList{u"https://stream.tvcf.co.kr/vod/A000512345"_qs});
}

TEST(Tvcf, BrokenUtf16FindsNothing)
{
    // A lone surrogate makes every search of the engine fail; the shared check must keep that answer.
    QString page = parserFixtureText("tvcf_play.html");
    page.append(QChar(0xD800));
    const auto parsed = parseTvcf(page);
    EXPECT_TRUE(parsed.streams.isEmpty());
    EXPECT_EQ(parsed.youtubeID, std::nullopt);
    EXPECT_TRUE(tvcfCoverCandidates(page).isEmpty());
}

TEST(Tvcf, BrowserCheckPageFails)
{
    const QString check = u"<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>"
                          "<script>{\\\"streams\\\":{\\\"HD\\\":\\\"https://stream.tvcf.co.kr/a.mp4\\\"}}</script></body></html>"_qs;
    try {
        parseTvcf(check);
        ADD_FAILURE() << "no failure";
    } catch (const ExtractFailure &failure) {
        EXPECT_EQ(failure.message(), u"TVCF 的 Cloudflare 驗證擋住了，請直接在瀏覽器的影片頁面上按下載鈕。"_qs);
    }
    // The cover reader never fails, whatever the page.
    EXPECT_TRUE(tvcfCoverCandidates(check).isEmpty());
}

TEST(Tvcf, TitleSuffixGoesAsThePatternTakesIt)
{
    const char16_t *titles[] = {
        u"새 광고 | TVCF", u"Film|TVCF  ", u"a | b | TVCF", u"TVCF", u" | TVCF", u"x |\u00A0TVCF\n",
        u"x | TVCFX", u"x TVCF", u"| | TVCF |", u"<b>| TVCF",
    };
    for (const char16_t *title : titles) {
        const QString text = QString::fromUtf16(title);
        QString expected = text;
        expected.replace(QRegularExpression(u"\\s*\\|\\s*TVCF\\s*$"_qs, QRegularExpression::UseUnicodePropertiesOption),
                         QString());
        const QString page = u"<html><head><title>"_qs + text + u"</title></head></html>"_qs;
        EXPECT_EQ(parseTvcf(page).title, SiteParsers::cleanTitle(expected.trimmed())) << text.toStdString();
    }
}

#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"

#include "parser_testing.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::parseTvcf;
using SiteParsers::tvcfCoverCandidates;

namespace {

const QString vod = u"https://stream.tvcf.co.kr/vod/A000512345/"_s;

QString page(const QString &title, const QString &json)
{
    return u"<html><head><title>"_s + title + u"</title></head><body><script>self.__next_f.push([1,\""_s + json
        + u"\"])</script></body></html>"_s;
}

} // namespace

TEST(Tvcf, PlayPage)
{
    const TvcfPage expected{
        u"새 광고 필름"_s,
        // Quality names first; "zeta" repeats HD's address; "caption" is no address.
        {vod + u"org.mp4?token=ab&exp=1"_s, vod + u"hd.mp4?token=ab&exp=1"_s, vod + u"m.mp4"_s, vod + u"alt.m3u8"_s},
        u"1"_s,
        std::nullopt,
        u"dQw4w9WgXcQ"_s,
        false,
    };
    EXPECT_EQ(parseTvcf(parserFixtureText("tvcf_play.html")), expected);
    EXPECT_EQ(tvcfCoverCandidates(parserFixtureText("tvcf_play.html")),
              (QStringList{u"https://image.tvcf.co.kr/media/cut/A000512345/cut1.jpg"_s,
                           u"https://image.tvcf.co.kr/media/cut/A000512345/cut2.jpg"_s}));
}

TEST(Tvcf, PrintPageWithoutStreamsBlock)
{
    const QString print = u"https://stream.tvcf.co.kr/print/P0001/"_s;
    const TvcfPage expected{
        u"인쇄 광고"_s, {print + u"a.mp4"_s, print + u"b.mp4"_s, print + u"c.mp4"_s},
        u"2"_s,         u"https://image.tvcf.co.kr/media/print/P0001/full.jpg"_s,
        std::nullopt,   true,
    };
    EXPECT_EQ(parseTvcf(parserFixtureText("tvcf_print.html")), expected);
    EXPECT_EQ(tvcfCoverCandidates(parserFixtureText("tvcf_print.html")),
              QStringList{u"https://image.tvcf.co.kr/media/print/P0001/thumb.jpg"_s});
}

TEST(Tvcf, FieldRules)
{
    // Eleven fallback addresses: names url0..url10 sort as text, so url10 comes right after url1.
    QString eleven;
    for (int i = 0; i < 11; ++i)
        eleven += u" https://stream.tvcf.co.kr/v/%1.mp4"_s.arg(i);
    const auto many = parseTvcf(page(u"x"_s, eleven));
    ASSERT_EQ(many.streams.size(), 11);
    EXPECT_EQ(many.streams[1], u"https://stream.tvcf.co.kr/v/1.mp4"_s);
    EXPECT_EQ(many.streams[2], u"https://stream.tvcf.co.kr/v/10.mp4"_s);

    const auto digitWins = parseTvcf(page(u"x"_s, uR"({\"mediaType\":\"1\",\"contentType\":\"PRINT\"})"_s));
    EXPECT_EQ(digitWins.mediaType, u"1"_s);
    EXPECT_FALSE(digitWins.isPrint);

    const auto later = parseTvcf(
        page(u"x"_s, uR"({\"streams\":{\"HD\":\"https://a/1\",\"HD\":\"https://a/2\",\"SD\":\"ftp://a\"}})"_s));
    EXPECT_EQ(later.streams, QStringList{u"https://a/2"_s});

    const auto noTitle = parseTvcf(u"<html><body>nothing</body></html>"_s);
    EXPECT_EQ(noTitle, TvcfPage{});
    EXPECT_EQ(parseTvcf(page(u" | TVCF "_s, {})).title, std::nullopt);
    EXPECT_EQ(parseTvcf(page(u"A | B | TVCF"_s, {})).title, u"A | B"_s);
    EXPECT_EQ(parseTvcf(page(u"TVCF 명작"_s, {})).title, u"TVCF 명작"_s);

    // Malformed and truncated pages give fewer fields, never a failure.
    const auto malformed = parseTvcf(parserFixtureText("tvcf_malformed.html"));
    EXPECT_EQ(malformed, (TvcfPage{u"광고"_s, {}, {}, {}, {}, false}));
    const auto truncated = parseTvcf(parserFixtureText("tvcf_truncated.html"));
    EXPECT_EQ(truncated.title, u"새 광고 필름"_s);
    EXPECT_EQ(truncated.youtubeID, u"dQw4w9WgXcQ"_s);
    // The streams block never closes, so the bare streaming-host search takes over.
    EXPECT_EQ(truncated.streams, QStringList{u"https://stream.tvcf.co.kr/vod/A000512345"_s});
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
    const QString check =
        u"<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>"
        "<script>{\\\"streams\\\":{\\\"HD\\\":\\\"https://stream.tvcf.co.kr/a.mp4\\\"}}</script></body></html>"_s;
    try {
        parseTvcf(check);
        ADD_FAILURE() << "no failure";
    } catch (const ExtractFailure &failure) {
        EXPECT_EQ(failure.message(), u"TVCF 的 Cloudflare 驗證擋住了，請直接在瀏覽器的影片頁面上按下載鈕。"_s);
    }
    // The cover reader never fails, whatever the page.
    EXPECT_TRUE(tvcfCoverCandidates(check).isEmpty());
}

TEST(Tvcf, TitleSuffixGoesAsThePatternTakesIt)
{
    const char16_t *titles[] = {
        u"새 광고 | TVCF",  u"Film|TVCF  ", u"a | b | TVCF", u"TVCF",       u" | TVCF",
        u"x |\u00A0TVCF\n", u"x | TVCFX",   u"x TVCF",       u"| | TVCF |", u"<b>| TVCF",
    };
    for (const char16_t *title : titles) {
        const QString text = QString::fromUtf16(title);
        QString expected = text;
        expected.replace(QRegularExpression(u"\\s*\\|\\s*TVCF\\s*$"_s, QRegularExpression::UseUnicodePropertiesOption),
                         QString());
        const QString page = u"<html><head><title>"_s + text + u"</title></head></html>"_s;
        EXPECT_EQ(parseTvcf(page).title, SiteParsers::cleanTitle(expected.trimmed())) << text.toStdString();
    }
}

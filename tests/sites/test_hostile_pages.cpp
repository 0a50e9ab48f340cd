#include "sites/ExtractFailure.h"
#include "sites/PageHelpers.h"
#include "sites/PageImages.h"
#include "sites/SiteParsers.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Pages made of one piece repeated, each piece left open where a scan would
// look for its end. A reader that goes back over the page for every piece
// spends minutes on two megabytes (at 200 KB it took seconds), well past the
// test's time limit; one that reads forward takes milliseconds. Nothing here
// measures time: a quadratic reader simply does not finish.

namespace {

constexpr qsizetype pageSize = 2'000'000;

QString repeated(const char *piece, const char *tail = "")
{
    const QString one = QString::fromUtf8(piece);
    QString out;
    out.reserve(pageSize + one.size());
    while (out.size() < pageSize)
        out += one;
    return out + QString::fromUtf8(tail);
}

} // namespace

TEST(HostilePages, EveryReaderGetsThroughOpenPieces)
{
    const std::pair<const char *, const char *> shapes[] = {
        {"<meta ", ""},
        {"<meta property='og:image' content='https://cdn.example.com/a.jpg ", ">"},
        {"<META\n", "x>"},
        {"<script ", ">"},
        {"<script type=\"application/json\">{\"code\":\"DB7hJ8kL9mN\",\"image_versions2\":", ""},
        {"<script id=\"__NEXT_DATA__\" ", ">"},
        {"<img ", ""},
        {"<img src='https://cdn.example.com/a.jpg ", ">"},
        {"<a href='https://cdn.example.com/a.jpg ", ""},
        {"<a href='x>", ""},
        {"<a title=x ", ">"},
        {"<source srcset=\"https://cdn.example.com/a.jpg 1w, ", ""},
        {"url(https://cdn.example.com/a.jpg ", ""},
        {"url('https://cdn.example.com/a.jpg' ", ")"},
        {"<title>", ""},
        {"\\\"streams\\\":{\\\"HD\\\":\\\"https://stream.tvcf.co.kr/a ", ""},
        {"\"url\":\"https://image.tvcf.co.kr/media/print/a", ""},
        {"\"cut\":\"https://image.tvcf.co.kr/", ""},
    };
    for (const auto &[piece, tail] : shapes) {
        SCOPED_TRACE(piece);
        const QString page = repeated(piece, tail);
        const auto guard = [](const auto &call) {
            try {
                call();
            } catch (const ExtractFailure &) {
                // A parser's own failure is an answer too.
            }
        };
        EXPECT_EQ(SiteParsers::metaContent(page, u"og:title"_s), std::nullopt);
        guard([&] { SiteParsers::parseMetaHTML(page, u"DB7hJ8kL9mN"_s); });
        guard([&] { SiteParsers::parseMetaHTMLUtf8(page.toUtf8(), u"DB7hJ8kL9mN"_s); });
        guard([&] { SiteParsers::igCoverCandidates(page, u"DB7hJ8kL9mN"_s); });
        guard([&] { SiteParsers::parseTvcf(page); });
        guard([&] { SiteParsers::tvcfCoverCandidates(page); });
        guard([&] { SiteParsers::xpcMeta(page); });
        guard([&] { SiteParsers::xpcCoverCandidates(page); });
        const QList<PageImage> images = SiteLogic::collectPageImages(page, u"https://www.example.com/a.html"_s);
        EXPECT_LE(images.size(), 2) << "one picture repeated";
    }
}

// Each site parser on a 5 MB page: the parser fixture padded with the markup,
// scripts and JSON that real pages carry around the media. JSON answers and
// application data are timed at a large real size and at the 5 MB the
// fetcher keeps at most; at that size the platform JSON reader dominates.

#include "sites/ExtractFailure.h"
#include "sites/SiteParsers.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype pageSize = 5'000'000;

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(VANDREL_FIXTURES_DIR "/parsers/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Feed markup, style rules and configuration scripts of an app-like page.
QByteArray htmlFiller(qsizetype size)
{
    const QByteArray chunk =
        R"(<div class="x9f619 x1n2onr6 x1ja2u2z x78zum5 xdt5ytf"><a class="x1i10hfl xjbqb8w" href="/explore/tags/sunset/" role="link" tabindex="0"><span class="x1lliihq x193iq5w xeuugli" dir="auto">#sunset</span></a>)"
        R"(<img alt="Photo by example on December 19, 2024." class="xu96u03 x10l6tqk" crossorigin="anonymous" src="https://scontent-tpe1-1.cdninstagram.com/v/t51.2885-15/469912345_n.jpg?stp=dst-jpg_e35_s640x640&amp;_nc_ht=x" style="object-fit: cover;"></div>)"
        "\n<script type=\"application/json\" data-content-len=\"180\" data-sjs>{\"require\":[[\"ScheduledServerJS\",\"handle\",null,[{\"__bbox\":{\"define\":[[\"PolarisSiteData\",[],{\"country_code\":\"TW\",\"ig_app_id\":\"936619743392459\",\"video_id\":88123},1239]]}}]]]}</script>\n"
        "<style>.x1lliihq{display:block}.x193iq5w{max-width:100%}.xeuugli{min-width:0}.x10l6tqk{position:absolute}</style>\n"
        "<script>self.__next_f.push([1,\"{\\\"menu\\\":[{\\\"id\\\":12,\\\"label\\\":\\\"\\ud648\\\",\\\"href\\\":\\\"https:\\/\\/www.example.com\\/a?b=1\\u0026c=2\\\"}]}\"])</script>\n";
    QByteArray out;
    out.reserve(size + chunk.size());
    while (out.size() < size)
        out += chunk;
    out.truncate(size);
    // Never end inside a tag or script.
    out.truncate(out.lastIndexOf('\n') + 1);
    return out;
}

// Unrelated records an answer carries beside the media (related items, user data).
QByteArray jsonFiller(qsizetype size)
{
    const QByteArray chunk =
        R"({"id":"1869870000000000001","type":"related","title":"Something else entirely","counts":{"likes":1234,"shares":56},)"
        R"("images":{"236x":{"url":"https://i.example.com/236x/aa/bb/cc.jpg","width":236,"height":354}},"tags":["a","b","c"],"score":0.8125,"flag":false},)";
    QByteArray out = "[";
    out.reserve(size + chunk.size());
    while (out.size() < size)
        out += chunk;
    out.chop(1);
    out += "]";
    return out;
}

// The page with filler put after its head, before the content the parser wants.
QString paddedPage(const char *name)
{
    const QByteArray page = fixture(name);
    qsizetype at = page.indexOf("<body");
    if (at < 0)
        at = page.size() / 2;
    return QString::fromUtf8(page.left(at) + htmlFiller(pageSize - page.size()) + page.mid(at));
}

// The answer grown to size by an unrelated array added as the first key of its top object.
QByteArray paddedAnswer(const char *name, qsizetype size)
{
    const QByteArray answer = fixture(name);
    const qsizetype brace = answer.indexOf('{');
    return answer.left(brace + 1) + "\"related\":" + jsonFiller(size - answer.size()) + "," + answer.mid(brace + 1);
}

// Sizes in kilobytes for the JSON benchmarks.
void jsonSizes(benchmark::internal::Benchmark *b) { b->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond); }

template <typename Call>
void run(benchmark::State &state, qsizetype bytes, Call call)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_InstagramPage(benchmark::State &state)
{
    static const QString page = paddedPage("instagram_carousel.html");
    run(state, page.size(), [] { return SiteParsers::parseMetaHTML(page, u"DB7hJ8kL9mN"_s); });
}

void BM_ThreadsPage(benchmark::State &state)
{
    static const QString page = paddedPage("threads_post.html");
    run(state, page.size(), [] { return SiteParsers::parseMetaHTML(page, u"DC3pQ4rS5tU"_s); });
}

void BM_InstagramCover(benchmark::State &state)
{
    static const QString page = paddedPage("instagram_video.html");
    run(state, page.size(), [] { return SiteParsers::igCoverCandidates(page, u"DA1bC2dE3fG"_s); });
}

void BM_XSyndication(benchmark::State &state)
{
    const QByteArray answer = paddedAnswer("x_video.json", state.range(0) * 1000);
    run(state, answer.size(), [&] { return SiteParsers::parseXSyndication(answer); });
}

void BM_Pinterest(benchmark::State &state)
{
    const QByteArray answer = paddedAnswer("pinterest_video.json", state.range(0) * 1000);
    run(state, answer.size(), [&] { return SiteParsers::parsePinterest(answer); });
}

void BM_TvcfPage(benchmark::State &state)
{
    static const QString page = paddedPage("tvcf_play.html");
    run(state, page.size(), [] { return SiteParsers::parseTvcf(page); });
}

void BM_TvcfCover(benchmark::State &state)
{
    static const QString page = paddedPage("tvcf_play.html");
    run(state, page.size(), [] { return SiteParsers::tvcfCoverCandidates(page); });
}

// A 5 MB page whose application data (recommendations, comments) holds the
// given kilobytes; markup fills the rest.
QString xpcPage(qsizetype dataKB)
{
    QByteArray page = fixture("xpc_page.html");
    const QByteArray marker = "{\"props\":{\"pageProps\":{";
    const qsizetype at = page.indexOf(marker) + marker.size();
    page.insert(at, "\"recommend\":" + jsonFiller(dataKB * 1000) + ",");
    const qsizetype body = page.indexOf("<body");
    return QString::fromUtf8(page.left(body) + htmlFiller(std::max<qsizetype>(0, pageSize - page.size()))
                             + page.mid(body));
}

void BM_XpcMeta(benchmark::State &state)
{
    const QString page = xpcPage(state.range(0));
    run(state, page.size(), [&] { return SiteParsers::xpcMeta(page); });
}

void BM_XpcCover(benchmark::State &state)
{
    const QString page = xpcPage(state.range(0));
    run(state, page.size(), [&] { return SiteParsers::xpcCoverCandidates(page); });
}

void BM_XpcMedia(benchmark::State &state)
{
    const QByteArray answer = paddedAnswer("xpc_media.json", state.range(0) * 1000);
    run(state, answer.size(), [&] { return SiteParsers::parseXpcMedia(answer); });
}

// Pages of one piece repeated to the fetcher's 5 MB and left open where a
// scan looks for its end (the first is a page of "<meta " without ">"). Every
// page parser in turn; a scan that went back over the page would take hours.
const char *const hostilePieces[] = {
    "<meta ",
    "<script ",
    "<script type=\"application/json\">{\"code\":\"DB7hJ8kL9mN\",\"image_versions2\":",
    "<title>",
    "\"url\":\"https://image.tvcf.co.kr/media/print/a",
};

QString hostilePage(const char *piece)
{
    const QString one = QString::fromUtf8(piece);
    QString page;
    page.reserve(pageSize + one.size());
    while (page.size() < pageSize)
        page += one;
    return page + u'>';
}

void BM_HostilePage(benchmark::State &state)
{
    const char *piece = hostilePieces[state.range(0)];
    const QString page = hostilePage(piece);
    state.SetLabel(piece);
    const auto guard = [](const auto &call) {
        try {
            benchmark::DoNotOptimize(call());
        } catch (const ExtractFailure &) {
        }
    };
    for (auto _ : state) {
        guard([&] { return SiteParsers::parseMetaHTML(page, u"DB7hJ8kL9mN"_s); });
        guard([&] { return SiteParsers::igCoverCandidates(page, u"DB7hJ8kL9mN"_s); });
        guard([&] { return SiteParsers::parseTvcf(page); });
        guard([&] { return SiteParsers::tvcfCoverCandidates(page); });
        guard([&] { return SiteParsers::xpcMeta(page); });
        guard([&] { return SiteParsers::xpcCoverCandidates(page); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}

} // namespace

BENCHMARK(BM_InstagramPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstagramCover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XSyndication)->Apply(jsonSizes);
BENCHMARK(BM_Pinterest)->Apply(jsonSizes);
BENCHMARK(BM_TvcfPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TvcfCover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpcMeta)->Arg(300)->Arg(4900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpcCover)->Arg(300)->Arg(4900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpcMedia)->Apply(jsonSizes);
BENCHMARK(BM_HostilePage)->DenseRange(0, std::size(hostilePieces) - 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

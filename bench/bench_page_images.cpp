// collectPageImages over 2 MB pages built by repeating a fixture page.
#include "sites/PageImages.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype pageSize = 2 * 1024 * 1024;

QString fixture(const char *name)
{
    QFile file(QStringLiteral(VANDREL_FIXTURES_DIR "/pages/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// With `renamed` set, every copy names its own pictures (each occurrence of
// the folder gets the copy's number), as a long gallery would; otherwise the
// same pictures repeat and fold into the records of one copy.
QString bigPage(const QString &one, const QString &renamed)
{
    QString html;
    qsizetype bytes = 0;
    for (int copy = 0; !one.isEmpty() && bytes < pageSize; ++copy) {
        QString part = one;
        if (!renamed.isEmpty())
            part.replace(renamed, renamed + QString::number(copy) + u'/');
        bytes += part.toUtf8().size();
        html += part;
    }
    return html;
}

void collect(benchmark::State &state, const char *name, const QString &pageURL, const QString &renamed)
{
    const QString html = bigPage(fixture(name), renamed);
    if (html.isEmpty()) {
        state.SkipWithError("fixture page missing");
        return;
    }
    qsizetype found = 0;
    for (auto _ : state) {
        const auto images = SiteLogic::collectPageImages(html, pageURL);
        found = images.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["images"] = double(found);
}

const QString blogURL = u"https://shanhai-weekly.example/2024/05/northeast-fishing-village/"_s;
const QString articleURL = u"https://www.travelnotes.example/2024/03/jiufen.html"_s;

// A blog post of ordinary density: about 27 image tags and 65 links per 37 KB.
void BM_BlogPostRepeated(benchmark::State &state) { collect(state, "blog-post.html", blogURL, {}); }
void BM_BlogPostDistinct(benchmark::State &state) { collect(state, "blog-post.html", blogURL, u"/uploads/2024/"_s); }
// A short article packed with images: an image tag every 330 bytes.
void BM_DenseArticleRepeated(benchmark::State &state) { collect(state, "article.html", articleURL, {}); }
void BM_DenseArticleDistinct(benchmark::State &state) { collect(state, "article.html", articleURL, u"/photos/"_s); }

// A 5 MB page (the fetcher's limit) of one piece repeated and left open where
// the collector looks for its end; the first is "<meta " without ">".
const char *const hostilePieces[] = {"<meta ", "<a title=x ", "<a href='x>", "url(https://a ", "<img src='a "};

void BM_HostilePage(benchmark::State &state)
{
    const char *piece = hostilePieces[state.range(0)];
    const QString one = QString::fromUtf8(piece);
    QString html;
    while (html.size() < 5'000'000)
        html += one;
    html += u'>';
    state.SetLabel(piece);
    for (auto _ : state)
        benchmark::DoNotOptimize(SiteLogic::collectPageImages(html, blogURL));
}

} // namespace

BENCHMARK(BM_BlogPostRepeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlogPostDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseArticleRepeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseArticleDistinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostilePage)->DenseRange(0, std::size(hostilePieces) - 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

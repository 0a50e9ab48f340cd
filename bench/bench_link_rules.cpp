// The hover loop's link rules over a mixed list of 1,000 links; the target is
// below 20 µs per link for the four rules together.
#include "sites/LinkRules.h"
#include "sites/MediaURLCleaning.h"
#include "sites/SiteLogic.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

QStringList mixedLinks()
{
    const char *templates[] = {
        "https://www.youtube.com/watch?v=dQw4w9WgX%02d&list=PL9tY0BWXOZFt&index=%d",
        "https://youtu.be/abcdEFGhi%02d?si=Xy12AbCdEf%d",
        "https://www.youtube.com/shorts/Shorts_id%02d?feature=share",
        "https://x.com/someuser/status/17%d0123456789012345/photo/1",
        "https://twitter.com/i/web/statuses/16%d9876543210987654?s=20",
        "https://www.instagram.com/p/C%dAbCdEfGh/?img_index=2&igsh=MWZ0",
        "https://www.instagram.com/reel/C%dXyZ12345/?utm_source=ig_web_copy_link",
        "https://vimeo.com/channels/staffpicks/8%d4321",
        "https://www.xinpianchang.com/a1%d345678?from=ArticleList",
        "https://www.tvcf.co.kr/en/play/A00%d123?ref=main",
        "https://www.pinterest.com/pin/red-fox-illustration--1%d23456789/",
        "https://pin.it/4AbCd%d",
        "https://www.threads.net/@some.user%d/post/C3dEf_Gh12?xmt=AQGz",
        "https://m.facebook.com/watch/?v=10%d1234567890&ref=sharing",
        "https://www.facebook.com/groups/12%d/posts/98765/?comment_id=1",
        "https://www.tiktok.com/@creator.name/video/73%d0000000000000000",
        "https://pbs.twimg.com/media/GAbCdEf%d?format=jpg&name=large",
        "https://images.example-cdn.com/uploads/2024/0%d/photo-of-the-day.webp",
        "https://news.example.com/world/2024/article-%d.html?utm_source=feed#comments",
        "http://192.168.1.%d/admin/status",
    };
    QStringList links;
    int i = 0;
    while (links.size() < 1000) {
        for (const char *t : templates)
            links.append(QString::asprintf(t, i % 100, i));
        ++i;
    }
    return links;
}

const QStringList &links()
{
    static const QStringList list = mixedLinks();
    return list;
}

void BM_FourRulesPerLink(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &link : links()) {
            benchmark::DoNotOptimize(SiteLogic::detectSite(link));
            benchmark::DoNotOptimize(SiteLogic::isPublicHTTPURL(link));
            benchmark::DoNotOptimize(SiteLogic::cleanMediaURL(link));
            benchmark::DoNotOptimize(SiteLogic::classifyLink(link));
        }
    }
    state.SetItemsProcessed(state.iterations() * links().size());
    state.counters["us_per_link"] = benchmark::Counter(double(state.iterations() * links().size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_FourRulesPerLink)->Unit(benchmark::kMillisecond);

template <typename F>
void perLink(benchmark::State &state, F rule)
{
    for (auto _ : state) {
        for (const QString &link : links())
            benchmark::DoNotOptimize(rule(link));
    }
    state.SetItemsProcessed(state.iterations() * links().size());
}

void BM_DetectSite(benchmark::State &state) { perLink(state, SiteLogic::detectSite); }
void BM_IsPublicHTTPURL(benchmark::State &state) { perLink(state, SiteLogic::isPublicHTTPURL); }
void BM_CleanMediaURL(benchmark::State &state) { perLink(state, SiteLogic::cleanMediaURL); }
void BM_ClassifyLink(benchmark::State &state) { perLink(state, SiteLogic::classifyLink); }
BENCHMARK(BM_DetectSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsPublicHTTPURL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanMediaURL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyLink)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

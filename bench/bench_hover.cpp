// Hit test and classification over a real Chromium showing the hover fixture
// page (private X server and accessibility bus). The target is a median below
// 30 ms for a hit test with its classification. The second benchmark reports
// the CPU that 100 hit tests in a row cost this process and the browser.
#include "hover/BrowserSession.h"
#include "hover/BrowserTree.h"

#include "hover/HoverClassifier.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

BrowserSession *session = nullptr;
const QSizeF screen{1280, 800};

AXHelper &ax() { return AXHelper::shared(); }

std::optional<QPointF> centreOf(const QString &id)
{
    const auto frame = session->frameOf(id);
    if (!frame)
        return std::nullopt;
    return frame->center();
}

void hitAndClassify(benchmark::State &state, const QString &id)
{
    const auto point = centreOf(id);
    if (!point) {
        state.SkipWithError("fixture element not found");
        return;
    }
    const AXElement app = ax().application(session->browserPid);
    ax().elementAt(*point, app); // the first hit test after start may see only the window
    bool found = true;
    for (auto _ : state) {
        const AXElement hit = ax().elementAt(*point, app);
        const auto target = HoverClassifier::classify(ax(), hit, session->pageURL(), *point, screen);
        found = found && target.has_value();
        benchmark::DoNotOptimize(target);
    }
    if (!found)
        state.SkipWithError("no hover target");
}

void BM_HitTestAndClassifyVideoLink(benchmark::State &state) { hitAndClassify(state, u"thumb"_s); }
void BM_HitTestAndClassifyImage(benchmark::State &state) { hitAndClassify(state, u"photo"_s); }

void BM_HundredHitTests(benchmark::State &state)
{
    const auto point = centreOf(u"thumb"_s);
    if (!point) {
        state.SkipWithError("fixture element not found");
        return;
    }
    const AXElement app = ax().application(session->browserPid);
    double own = 0;
    double browser = 0;
    for (auto _ : state) {
        const double own0 = BrowserTree::ownCPUSeconds();
        const double browser0 = BrowserTree::cpuSecondsOfTree(session->browserPid);
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(ax().elementAt(*point, app));
        own += BrowserTree::ownCPUSeconds() - own0;
        browser += BrowserTree::cpuSecondsOfTree(session->browserPid) - browser0;
    }
    state.counters["own_cpu_ms"] = benchmark::Counter(own * 1000, benchmark::Counter::kAvgIterations);
    state.counters["browser_cpu_ms"] = benchmark::Counter(browser * 1000, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_HitTestAndClassifyVideoLink)
    ->Iterations(1)
    ->Repetitions(60)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_HitTestAndClassifyImage)
    ->Iterations(1)
    ->Repetitions(60)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_HundredHitTests)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!BrowserSession::installed(BrowserSession::Browser::chromium)) {
        fprintf(stderr, "chromium is not installed\n");
        return 0;
    }
    // The session first: it points this process at its own buses and display.
    BrowserSession chromium(BrowserSession::Browser::chromium);
    if (!chromium.ok) {
        fprintf(stderr, "session: %s\n", qPrintable(chromium.error));
        return 1;
    }
    session = &chromium;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

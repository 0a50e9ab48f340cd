// Hit test and classification over a real Chromium showing the hover fixture
// page (private X server and accessibility bus). The target is a median below
// 30 ms for a hit test with its classification. The second benchmark reports
// the CPU that 100 hit tests in a row cost this process and the browser.
#include "hover/BrowserSession.h"

#include "hover/HoverClassifier.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>

#include <ctime>

namespace {

BrowserSession *session = nullptr;
const QSizeF screen{1280, 800};

AXHelper &ax() { return AXHelper::shared(); }

AXElement findByID(const AXElement &root, const QString &id)
{
    QList<AXElement> queue{root};
    for (int seen = 0; !queue.isEmpty() && seen < 400; ++seen) {
        const AXElement e = queue.takeFirst();
        if (ax().node(e).domID == id)
            return e;
        queue.append(ax().childList(e));
    }
    return {};
}

std::optional<QPointF> centreOf(const QString &id)
{
    const auto windows = ax().elementList(ax().application(session->browserPid), u"AXWindows"_qs);
    if (windows.isEmpty())
        return std::nullopt;
    AXElement e;
    BrowserSession::waitFor([&] { return (e = findByID(windows.first(), id)) != nullptr; }, 30000);
    const auto frame = ax().frame(e);
    if (!frame)
        return std::nullopt;
    return frame->center();
}

double cpuSecondsOfProcess()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU of the browser and every process below it (renderers, GPU, utility).
double cpuSecondsOfBrowser()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, double> cpu;
    const double tick = double(sysconf(_SC_CLK_TCK));
    QDirIterator it(u"/proc"_qs);
    while (it.hasNext()) {
        it.next();
        bool isPid = false;
        const qint64 pid = it.fileName().toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(it.filePath() + u"/stat"_qs);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() < 13)
            continue;
        parentOf.insert(pid, fields[1].toLongLong());
        cpu.insert(pid, (fields[11].toDouble() + fields[12].toDouble()) / tick);
    }
    double total = 0;
    for (auto i = cpu.cbegin(); i != cpu.cend(); ++i) {
        for (qint64 p = i.key(); p > 1; p = parentOf.value(p, 0)) {
            if (p == session->browserPid) {
                total += i.value();
                break;
            }
        }
    }
    return total;
}

void hitAndClassify(benchmark::State &state, const QString &id)
{
    const auto point = centreOf(id);
    if (!point) {
        state.SkipWithError("fixture element not found");
        return;
    }
    const AXElement app = ax().application(session->browserPid);
    ax().elementAt(*point, app);  // the first hit test after start may see only the window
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

void BM_HitTestAndClassifyVideoLink(benchmark::State &state) { hitAndClassify(state, u"thumb"_qs); }
void BM_HitTestAndClassifyImage(benchmark::State &state) { hitAndClassify(state, u"photo"_qs); }

void BM_HundredHitTests(benchmark::State &state)
{
    const auto point = centreOf(u"thumb"_qs);
    if (!point) {
        state.SkipWithError("fixture element not found");
        return;
    }
    const AXElement app = ax().application(session->browserPid);
    double own = 0;
    double browser = 0;
    for (auto _ : state) {
        const double own0 = cpuSecondsOfProcess();
        const double browser0 = cpuSecondsOfBrowser();
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(ax().elementAt(*point, app));
        own += cpuSecondsOfProcess() - own0;
        browser += cpuSecondsOfBrowser() - browser0;
    }
    state.counters["own_cpu_ms"] = benchmark::Counter(own * 1000, benchmark::Counter::kAvgIterations);
    state.counters["browser_cpu_ms"] = benchmark::Counter(browser * 1000, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_HitTestAndClassifyVideoLink)->Iterations(1)->Repetitions(60)->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_HitTestAndClassifyImage)->Iterations(1)->Repetitions(60)->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true)->UseRealTime();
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

// CPU of the whole hover loop (timer, raw pointer motion, hit tests on the
// worker, classification, the button) over a real Chromium showing the hover
// fixture page, for a stretch of wall time: with the pointer resting on the
// video thumbnail (the button shown), and with it moving back and forth over
// the page at 100 events a second. Reported as per cent of one core, for this
// process (all its threads) and for the browser with its child processes.
// The moving stretch runs first with the monitor off (the baseline: the same
// motion, which this process makes and the browser answers anyway), then with
// it on; the difference is the loop's own share (loop_own_pct,
// loop_browser_pct). Targets: at rest below 2 % of one core for this process
// and 4 % for the browser; moving, the loop's share at most 5 % here and 10 %
// in the browser.
// Beside them, how soon the button follows a pointer that comes to rest on a
// target after moving over another: from the last motion event until the
// button shows over the new target, median and slowest of 20 (the jumps
// spread evenly over the pacing's rhythm).
// VANDREL_BENCH_SECONDS shortens or lengthens the stretches (default 60).
#include "hover/BrowserSession.h"
#include "hover/BrowserTree.h"
#include "hover/test_hover_input.h"

#include "hover/AXHelper.h"
#include "hover/HoverButtonPanel.h"
#include "hover/HoverMonitor.h"
#include "hover/HoverPanel.h"
#include "hover/X11HoverPlatform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

BrowserSession *session = nullptr;
std::shared_ptr<X11Connection> x;

int seconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("VANDREL_BENCH_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

struct Share
{
    double own = 0;     // per cent of one core
    double browser = 0; // per cent of one core
};
std::optional<Share> movingBaseline;

// Runs the event loop for the stretch, mover (when given) called every 10 ms,
// and reports the CPU used meanwhile.
Share measure(benchmark::State &state, const std::function<void(int)> &mover)
{
    QTimer move;
    int step = 0;
    if (mover) {
        QObject::connect(&move, &QTimer::timeout, [&] { mover(step++); });
        move.start(10);
    }
    Share share;
    for (auto _ : state) {
        const double own0 = BrowserTree::ownCPUSeconds();
        const double browser0 = BrowserTree::cpuSecondsOfTree(session->browserPid);
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds() * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        share.own = (BrowserTree::ownCPUSeconds() - own0) / elapsed * 100;
        share.browser = (BrowserTree::cpuSecondsOfTree(session->browserPid) - browser0) / elapsed * 100;
        state.counters["own_cpu_pct"] = share.own;
        state.counters["browser_cpu_pct"] = share.browser;
        state.counters["seconds"] = elapsed;
    }
    return share;
}

// A running monitor with the button shown over what lies under rest.
std::unique_ptr<HoverMonitor> startedMonitor(benchmark::State &state, const QPointF &rest)
{
    auto monitor = std::make_unique<HoverMonitor>(std::make_shared<X11HoverPlatform>(), AXHelper::shared());
    monitor->lookup = [](const QString &) { return std::optional<HoverMonitor::QueueState>(); };
    fakeMotion(*x, int(rest.x()), int(rest.y()));
    monitor->start();
    if (!monitor->enabled()) {
        state.SkipWithError("not trusted");
        return nullptr;
    }
    // Until the button shows: the browser's first answers may be thin.
    QElapsedTimer wait;
    wait.start();
    while (!monitor->current() && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!monitor->current()) {
        state.SkipWithError("no target under the pointer");
        return nullptr;
    }
    return monitor;
}

QPointF centreOf(const QString &id) { return session->frameOf(id).value_or(QRectF()).center(); }

// Back and forth between the thumbnail and the photo below it, 2 points a step.
void moveBetweenThumbAndPhoto(int step)
{
    static const QPointF from = centreOf(u"thumb"_s);
    static const QPointF to = centreOf(u"photo"_s);
    static const int steps = int(QLineF(from, to).length() / 2);
    const int phase = step % (2 * steps);
    const qreal f = qreal(phase < steps ? phase : 2 * steps - phase) / steps;
    const QPointF p = from + (to - from) * f;
    fakeMotion(*x, int(p.x()), int(p.y()));
}

void BM_HoverLoopPointerResting(benchmark::State &state)
{
    const auto monitor = startedMonitor(state, centreOf(u"thumb"_s));
    if (!monitor)
        return;
    measure(state, nullptr);
    monitor->stop();
}

void BM_HoverLoopPointerMovingMonitorOff(benchmark::State &state)
{
    fakeMotion(*x, int(centreOf(u"thumb"_s).x()), int(centreOf(u"thumb"_s).y()));
    movingBaseline = measure(state, moveBetweenThumbAndPhoto);
}

void BM_HoverLoopPointerMoving(benchmark::State &state)
{
    const auto monitor = startedMonitor(state, centreOf(u"thumb"_s));
    if (!monitor)
        return;
    const Share share = measure(state, moveBetweenThumbAndPhoto);
    if (movingBaseline) {
        state.counters["loop_own_pct"] = share.own - movingBaseline->own;
        state.counters["loop_browser_pct"] = share.browser - movingBaseline->browser;
    }
    monitor->stop();
}

// Half a second of motion around one target's centre, then a jump to the
// other's: the time until the button shows over the other, 20 times.
void BM_HoverFollowsAPointerComingToRest(benchmark::State &state)
{
    const QPointF ends[] = {centreOf(u"thumb"_s), centreOf(u"photo"_s)};
    const auto monitor = startedMonitor(state, ends[0]);
    if (!monitor)
        return;
    const auto shownOver = [&](const QPointF &p) {
        return monitor->current() && monitor->current()->frameAX.contains(p) && monitor->panel().panel()->isVisible();
    };
    std::vector<double> ms;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            const QPointF from = ends[round % 2];
            const QPointF to = ends[(round + 1) % 2];
            QTimer move;
            int step = 0;
            QObject::connect(&move, &QTimer::timeout, [&] {
                const int dx = (step < 20 ? step : 40 - step) * 2 - 20;
                step = (step + 1) % 40;
                fakeMotion(*x, int(from.x()) + dx, int(from.y()));
            });
            move.start(10);
            QEventLoop wander;
            // Motion is asked about every motionGap; a wander 4 ms longer each
            // round puts the jump at every point of that rhythm.
            QTimer::singleShot(500 + 4 * round, Qt::PreciseTimer, &wander, &QEventLoop::quit);
            wander.exec();
            move.stop();
            fakeMotion(*x, int(to.x()), int(to.y()));
            QElapsedTimer since;
            since.start();
            QEventLoop wait;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (shownOver(to) || since.elapsed() > 5000)
                    wait.quit();
            });
            poll.setTimerType(Qt::PreciseTimer);
            poll.start(1);
            wait.exec();
            ms.push_back(double(since.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["follow_ms_median"] = (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    state.counters["follow_ms_max"] = ms.back();
    monitor->stop();
}

BENCHMARK(BM_HoverLoopPointerResting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// The baseline first: the moving stretch with the monitor on reads it.
BENCHMARK(BM_HoverLoopPointerMovingMonitorOff)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HoverLoopPointerMoving)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HoverFollowsAPointerComingToRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
    QApplication app(argc, argv);
    x = X11Connection::shared();
    if (!x || !BrowserSession::waitFor([] { return activateWindowOf(*x, session->browserPid); }, 20000)) {
        fprintf(stderr, "no browser window\n");
        return 1;
    }
    // Let the browser settle after loading before anything is measured.
    BrowserSession::waitFor([] { return !centreOf(u"photo"_s).isNull(); }, 30000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    x.reset();
    return 0;
}

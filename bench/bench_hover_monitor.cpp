// CPU of the whole hover loop (timer, raw pointer motion, hit tests on the
// worker, classification, the button) over a real Chromium showing the hover
// fixture page, for a stretch of wall time: with the pointer resting on the
// video thumbnail (the button shown), and with it moving back and forth over
// the page at 100 events a second. Reported as per cent of one core, for this
// process (all its threads) and for the browser with its child processes.
// The target at rest is below 2 % of one core for this process.
// VANDREL_BENCH_SECONDS shortens or lengthens the stretch (default 60).
#include "hover/BrowserSession.h"
#include "hover/BrowserTree.h"
#include "hover/test_hover_input.h"

#include "hover/AXHelper.h"
#include "hover/HoverMonitor.h"
#include "hover/X11HoverPlatform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTimer>

#include <ctime>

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

// Runs the loop for the stretch; mover, when given, is called every 10 ms.
void runLoop(benchmark::State &state, const QPointF &rest, std::function<void(int)> mover)
{
    HoverMonitor monitor(std::make_shared<X11HoverPlatform>(), AXHelper::shared());
    monitor.lookup = [](const QString &) { return std::optional<HoverMonitor::QueueState>(); };
    fakeMotion(*x, int(rest.x()), int(rest.y()));
    monitor.start();
    if (!monitor.enabled()) {
        state.SkipWithError("not trusted");
        return;
    }
    // Until the button shows: the browser's first answers may be thin.
    QElapsedTimer wait;
    wait.start();
    while (!monitor.current() && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!monitor.current()) {
        state.SkipWithError("no target under the pointer");
        return;
    }
    QTimer move;
    int step = 0;
    if (mover) {
        QObject::connect(&move, &QTimer::timeout, [&] { mover(step++); });
        move.start(10);
    }
    for (auto _ : state) {
        const double own0 = BrowserTree::ownCPUSeconds();
        const double browser0 = BrowserTree::cpuSecondsOfTree(session->browserPid);
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds() * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        state.counters["own_cpu_pct"] = (BrowserTree::ownCPUSeconds() - own0) / elapsed * 100;
        state.counters["browser_cpu_pct"] = (BrowserTree::cpuSecondsOfTree(session->browserPid) - browser0) / elapsed
            * 100;
        state.counters["seconds"] = elapsed;
    }
    monitor.stop();
}

QPointF centreOf(const QString &id) { return session->frameOf(id).value_or(QRectF()).center(); }

void BM_HoverLoopPointerResting(benchmark::State &state) { runLoop(state, centreOf(u"thumb"_s), nullptr); }

void BM_HoverLoopPointerMoving(benchmark::State &state)
{
    // Back and forth between the thumbnail and the photo below it, 2 points a step.
    const QPointF from = centreOf(u"thumb"_s);
    const QPointF to = centreOf(u"photo"_s);
    const int steps = int(QLineF(from, to).length() / 2);
    runLoop(state, from, [=](int step) {
        const int phase = step % (2 * steps);
        const qreal f = qreal(phase < steps ? phase : 2 * steps - phase) / steps;
        const QPointF p = from + (to - from) * f;
        fakeMotion(*x, int(p.x()), int(p.y()));
    });
}

BENCHMARK(BM_HoverLoopPointerResting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HoverLoopPointerMoving)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

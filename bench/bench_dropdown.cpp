// The dropdown window over a queue of 0 or 1,000 finished items: the time
// from show() to the first drawn frame, the time to scroll the queue by one
// screenful, and the resident memory once idle. Targets: a show below
// 150 ms, idle memory below 80 MB. Run each size in its own process
// (bench/bench_dropdown.sh) so the memory figures do not mix.
// The panel is made and left to prepare its view as the application does at
// start, and the first click comes once that is done. With
// BENCH_DROPDOWN_CLICK_AT_START=1 the click comes before it instead, as in
// the first half second after a launch, and the show builds the view.
#include "app/DropdownPanel.h"
#include "engine/Cancelled.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/ToolInstaller.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

double residentMB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void idle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits for the window's next drawn frame.
void nextFrame(QQuickView *view)
{
    bool swapped = false;
    const auto connection = QObject::connect(view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    view->update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    for (QQuickItem *child : from->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct World
{
    QTemporaryDir home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ToolInstaller> tools;
    std::unique_ptr<DownloadManager> manager;
    std::unique_ptr<DropdownPanel> panel;

    explicit World(int items)
    {
        settings = std::make_unique<AppSettings>(home.filePath(u"store.conf"_s));
        settings->setDownloadDirectory(home.path());
        tools = std::make_unique<ToolInstaller>(ToolInstaller::Sources{});
        PipelineParts parts;
        parts.resolve = [](const ResolveCall &) -> QList<ResolvedDownload> { throw Cancelled(); };
        parts.cookieHeader = [](const QString &, CookieBrowser, const QString &, const CancelFlag &) {
            return std::optional<QString>();
        };
        parts.transfer = [](const TransferContext &) -> QString { throw Cancelled(); };
        manager = std::make_unique<DownloadManager>(settings.get(), tools.get(), parts);
        const QString file = home.filePath(u"clip.mp4"_s);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(5'300'000, 'x'));
        out.close();
        for (int i = 0; i < items; ++i)
            manager->enqueuePaste(u"https://www.youtube.com/watch?v=bench%1"_s.arg(i, 6, 10, QLatin1Char('0')));
        idle(200);
        for (DownloadItem *item : manager->items()) {
            item->setStatus(DownloadStatus::completed);
            item->setProgress(1);
            item->setFilename(item->sourceURL().section(u'=', 1) + u".mp4"_s);
            item->setFilePath(file);
        }
        panel = std::make_unique<DropdownPanel>(manager.get(), settings.get(), tools.get());
    }
};

World *world = nullptr;

void BM_FirstShow(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        world->panel->show(QRect(900, 0, 24, 24));
        nextFrame(world->panel->window());
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    idle(1500);
    state.counters["idle_rss_MB"] = residentMB();
}

void BM_Show(benchmark::State &state)
{
    for (auto _ : state) {
        world->panel->hide();
        idle(20);
        QElapsedTimer clock;
        clock.start();
        world->panel->show(QRect(900, 0, 24, 24));
        nextFrame(world->panel->window());
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    idle(1500);
    state.counters["idle_rss_MB"] = residentMB();
}

void BM_ScrollScreenful(benchmark::State &state)
{
    world->panel->show(QRect(900, 0, 24, 24));
    nextFrame(world->panel->window());
    QQuickItem *list = findItem(world->panel->window()->rootObject(), u"queueList"_s);
    if (!list || world->manager->items().isEmpty()) {
        state.SkipWithError("no queue to scroll");
        return;
    }
    qreal y = 0;
    for (auto _ : state) {
        const qreal end = list->property("contentHeight").toReal() - list->height();
        y = y + 280 > end ? 0 : y + 280;
        QElapsedTimer clock;
        clock.start();
        list->setProperty("contentY", y);
        nextFrame(world->panel->window());
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["idle_rss_MB"] = residentMB();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int items = qEnvironmentVariableIntValue("BENCH_DROPDOWN_ITEMS");
    const double bare = residentMB();
    world = new World(items);
    idle(300);
    std::fprintf(stderr, "resident: %.1f MB with the application object, %.1f MB with the queue of %d\n", bare,
                 residentMB(), items);
    const bool clickAtStart = qEnvironmentVariableIntValue("BENCH_DROPDOWN_CLICK_AT_START") != 0;
    if (!clickAtStart) {
        world->panel->prepareSoon();
        QElapsedTimer waited;
        waited.start();
        while (!world->panel->window() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!world->panel->window()) {
            std::fprintf(stderr, "the panel never prepared its view\n");
            return 1;
        }
        idle(300);
        std::fprintf(stderr, "resident: %.1f MB with the view prepared\n", residentMB());
    }
    const std::string suffix = "/items:" + std::to_string(items) + (clickAtStart ? "/click:at_start" : "");
    benchmark::RegisterBenchmark(("BM_FirstShow" + suffix).c_str(), BM_FirstShow)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Show" + suffix).c_str(), BM_Show)
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ScrollScreenful" + suffix).c_str(), BM_ScrollScreenful)
        ->Iterations(50)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // BENCH_MAPS=1: where the resident memory sits, by mapping.
    if (qEnvironmentVariableIsSet("BENCH_MAPS")) {
        QFile maps(u"/proc/self/smaps"_s);
        maps.open(QIODevice::ReadOnly);
        QMap<QString, qint64> byName;
        QString name;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 5 && parts[0].contains('-'))
                name = parts.size() >= 6 ? QString::fromUtf8(parts[5]) : u"[anon]"_s;
            else if (line.startsWith("Rss:"))
                byName[name] += parts.value(1).toLongLong();
        }
        QList<std::pair<qint64, QString>> sorted;
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.rbegin(), sorted.rend());
        for (int i = 0; i < std::min<qsizetype>(15, sorted.size()); ++i)
            std::fprintf(stderr, "%8lld kB %s\n", sorted[i].first, qPrintable(sorted[i].second));
    }
    // Qt Quick's statics outlive an orderly teardown badly; the process ends here.
    std::fflush(nullptr);
    std::_Exit(0);
}

// One direct download of a large file from a loopback server through the
// system's FileDownload (libcurl, body streamed to a temporary file), and the
// resident memory it adds. bench_direct_download.sh starts the server, sets
// BENCH_URL and BENCH_PORT, and compares with the curl program.
// BM_SixAtOnce: six such downloads queued at once in the download queue, as
// pasted by a user, with the concurrency limit at six; bench_six_downloads.sh
// sets BENCH_URLS and BENCH_DOWNLOADS besides BENCH_PORT.
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/FileDownload.h"
#include "resolver/CurlSession.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// A field of /proc/self/status in kB.
long statusKB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// A public-looking name mapped to the loopback server, as the tests do.
void mapToLoopback(const char *port)
{
    CurlSession::TestOverrides overrides;
    overrides.connectTo = {u"bench.example.com:80:127.0.0.1:"_s + QString::fromLatin1(port)};
    overrides.loopbackPorts = {quint16(std::atoi(port))};
    CurlSession::setTestOverrides(overrides);
    CurlSession::ensureGlobalInit();
}

void BM_DirectDownload(benchmark::State &state)
{
    const char *url = std::getenv("BENCH_URL");
    const char *port = std::getenv("BENCH_PORT");
    if (!url || !port) {
        state.SkipWithError("BENCH_URL and BENCH_PORT are set by bench_direct_download.sh");
        return;
    }
    mapToLoopback(port);

    const long before = statusKB("VmRSS");
    qint64 bytes = 0;
    for (auto _ : state) {
        FileDownload download;
        qint64 last = 0;
        download.onProgress = [&](qint64 written, qint64) { last = written; };
        const QString file = download.start({QString::fromUtf8(url), {}});
        bytes += QFile(file).size();
        QFile::remove(file);
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(bytes);
    state.counters["peak_rss_added_MB"] = double(statusKB("VmHWM") - before) / 1024.0;
}

bool settled(const DownloadItem *item)
{
    const DownloadStatus s = item->status();
    return s == DownloadStatus::completed || s == DownloadStatus::failed || s == DownloadStatus::cancelled;
}

void BM_SixAtOnce(benchmark::State &state)
{
    const char *urls = std::getenv("BENCH_URLS");
    const char *port = std::getenv("BENCH_PORT");
    const char *downloads = std::getenv("BENCH_DOWNLOADS");
    if (!urls || !port || !downloads) {
        state.SkipWithError("BENCH_URLS, BENCH_PORT and BENCH_DOWNLOADS are set by bench_six_downloads.sh");
        return;
    }
    static int argc = 1;
    static char name[] = "bench_direct_download";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    mapToLoopback(port);
    const QStringList links = QString::fromUtf8(urls).split(u' ', Qt::SkipEmptyParts);

    AppSettings settings(QDir(QString::fromUtf8(downloads)).filePath(u"../settings.conf"_s));
    settings.setDownloadDirectory(QString::fromUtf8(downloads));
    settings.setMaxConcurrent(int(links.size()));
    // The standard road with the resolver's part played by the job a parsed
    // post hands over for a video file: its address, taken directly.
    PipelineParts parts = PipelineParts::standard();
    parts.resolve = [](const ResolveCall &call) {
        return QList<ResolvedDownload>{ResolvedDownload{
            .title = QUrl(call.url).fileName().section(u'.', 0, 0),
            .kind = MediaKind::video,
            .fileCandidates = {call.url},
        }};
    };

    qint64 bytes = 0;
    double peakAdded = 0;
    for (auto _ : state) {
        DownloadManager manager(&settings, nullptr, parts);
        // The peak is counted from here: the queue and the settings are built,
        // and the session bus (where finished files are announced) is
        // connected, as in the running application.
        QDBusConnection::sessionBus().isConnected();
        {
            QFile reset(u"/proc/self/clear_refs"_s);
            if (reset.open(QIODevice::WriteOnly))
                reset.write("5");
        }
        const long before = statusKB("VmRSS");

        QEventLoop loop;
        const auto check = [&] {
            const QList<DownloadItem *> items = manager.items();
            if (std::all_of(items.begin(), items.end(), settled))
                loop.quit();
        };
        QElapsedTimer clock;
        clock.start();
        for (const QString &link : links)
            if (!manager.enqueuePaste(link)) {
                state.SkipWithError(manager.pasteErrorText().toStdString().c_str());
                return;
            }
        for (DownloadItem *item : manager.items())
            QObject::connect(item, &DownloadItem::statusChanged, &loop, check, Qt::QueuedConnection);
        QTimer::singleShot(0, &loop, check);
        loop.exec();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        peakAdded = std::max(peakAdded, double(statusKB("VmHWM") - before) / 1024.0);

        for (const DownloadItem *item : manager.items()) {
            if (item->status() != DownloadStatus::completed || !item->filePath()) {
                const std::string why = item->sourceURL().toStdString() + ": " + item->errorMessageText().toStdString();
                state.SkipWithError(why.c_str());
                return;
            }
            bytes += QFile(*item->filePath()).size();
            QFile::remove(*item->filePath());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["downloads"] = double(links.size());
    state.counters["total_MB_per_s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak_rss_added_MB"] = peakAdded;
}

} // namespace

BENCHMARK(BM_DirectDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SixAtOnce)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();

// One direct download of a large file from a loopback server through the
// system's FileDownload (libcurl, body streamed to a temporary file), and the
// resident memory it adds. bench_direct_download.sh starts the server, sets
// BENCH_URL and BENCH_PORT, and compares with the curl program.
#include "engine/FileDownload.h"
#include "resolver/CurlSession.h"

#include <QFile>

#include <benchmark/benchmark.h>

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

void BM_DirectDownload(benchmark::State &state)
{
    const char *url = std::getenv("BENCH_URL");
    const char *port = std::getenv("BENCH_PORT");
    if (!url || !port) {
        state.SkipWithError("BENCH_URL and BENCH_PORT are set by bench_direct_download.sh");
        return;
    }
    // A public-looking name mapped to the loopback server, as the tests do.
    CurlSession::TestOverrides overrides;
    overrides.connectTo = {u"bench.example.com:80:127.0.0.1:"_s + QString::fromLatin1(port)};
    overrides.loopbackPorts = {quint16(std::atoi(port))};
    CurlSession::setTestOverrides(overrides);
    CurlSession::ensureGlobalInit();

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

} // namespace

BENCHMARK(BM_DirectDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();

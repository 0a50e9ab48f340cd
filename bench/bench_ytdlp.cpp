// The yt-dlp road on one large local file: the system's YtDlpRunner (pipe,
// output reading, final move, and the address-checking proxy every byte
// passes) against yt-dlp started with the same arguments, straight to the
// server, and its output thrown away. bench_ytdlp.sh starts the server and sets
// BENCH_YTDLP_URL; the two benchmarks alternate within one run.
#include "engine/ChildProcess.h"
#include "engine/YtDlpRunner.h"
#include "resolver/CurlSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

std::optional<YtDlpRequest> request(const QString &destination)
{
    const char *url = std::getenv("BENCH_YTDLP_URL");
    if (!url)
        return std::nullopt;
    YtDlpRequest r;
    r.url = QString::fromUtf8(url);
    // The runner's yt-dlp goes through the address-checking proxy, which lets
    // it reach this loopback server only by the allowance tests use too.
    static const bool allowed = [&r] {
        CurlSession::TestOverrides overrides;
        overrides.loopbackPorts = {quint16(QUrl(r.url).port())};
        CurlSession::setTestOverrides(overrides);
        return true;
    }();
    (void)allowed;
    r.destination = destination;
    r.ytDlpPath = qEnvironmentVariable("BENCH_YTDLP", u"/usr/bin/yt-dlp"_qs);
    r.ffmpegPath = u"/usr/bin/ffmpeg"_qs;
    r.binDirectory = u"/usr/bin"_qs;
    return r;
}

void BM_Runner(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const auto r = request(folder.path());
        if (!r) {
            state.SkipWithError("BENCH_YTDLP_URL is set by bench_ytdlp.sh");
            return;
        }
        CancelFlag cancel;
        YtDlpRunner runner;
        const YtOutcome outcome = runner.run(*r, cancel, [](const YtEvent &event) { benchmark::DoNotOptimize(event); });
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_Direct(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const auto r = request(folder.path());
        if (!r) {
            state.SkipWithError("BENCH_YTDLP_URL is set by bench_ytdlp.sh");
            return;
        }
        QDir().mkpath(r->stagingPath());
        const QStringList environment = ChildProcess::environmentWith(
            {u"PYTHONUNBUFFERED=1"_qs, u"PATH=/usr/bin:"_qs + qEnvironmentVariable("PATH")});
        ChildProcess process({r->ytDlpPath, r->arguments(), environment, -1});
        process.waitForExit(-1);
        if (process.reap() != 0)
            state.SkipWithError("yt-dlp failed");
    }
}

} // namespace

BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Runner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();

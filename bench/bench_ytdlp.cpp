// The yt-dlp road on one large local file: the system's YtDlpRunner (pipe,
// output reading, file test, final move, and the address-checking proxy every
// byte passes) against yt-dlp started with the same arguments, straight to the
// server, and its output thrown away. Each run is measured by CPU, not wall
// time: this process, the children it reaped and any descendant still alive,
// so the figure of the runner holds all it costs beyond yt-dlp's own work
// (the proxy's threads included). yt-dlp's own CPU varies by more than that
// cost from run to run, so bench_ytdlp.sh starts yt-dlp through a wrapper that
// writes what yt-dlp (with its own children) used to BENCH_YTDLP_CPU_FILE, and
// each run reports its CPU beyond that. The script also starts the server,
// sets BENCH_YTDLP_URL and runs the two benchmarks alternately. Two more read
// the file with a plain socket, through the proxy and straight from the
// server, so that the relay's own cost shows without yt-dlp's variation.
#include "engine/ChildProcess.h"
#include "engine/YtDlpProxy.h"
#include "engine/YtDlpRunner.h"
#include "resolver/CurlSession.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double selfCpuSeconds()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

// CPU of the live descendants of this process, with what their own reaped
// children used, from /proc.
double liveDescendantsCpuSeconds()
{
    struct Entry
    {
        pid_t parent;
        double cpu;
    };
    QHash<pid_t, Entry> table;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString &name : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number)
            continue;
        QFile stat(u"/proc/"_s + name + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields after the command name, which may hold spaces: state, ppid, ...
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() < 15)
            continue;
        const double cpu = (f[11].toDouble() + f[12].toDouble() + f[13].toDouble() + f[14].toDouble()) / tick;
        table.insert(pid, {pid_t(f[1].toInt()), cpu});
    }
    const pid_t self = getpid();
    double sum = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        pid_t up = it->parent;
        for (int depth = 0; up > 1 && up != self && depth < 64; ++depth)
            up = table.value(up, {0, 0}).parent;
        if (up == self)
            sum += it->cpu;
    }
    return sum;
}

// This process, its reaped children and its live descendants.
double treeCpuSeconds()
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return selfCpuSeconds() + seconds(children.ru_utime) + seconds(children.ru_stime) + liveDescendantsCpuSeconds();
}

// What the wrapper wrote (bash's times: "0m0.004s 0m0.001s" for the shell,
// then the same for its children): yt-dlp's own CPU in milliseconds, or -1.
double ytDlpOwnCpuMs()
{
    QFile file(qEnvironmentVariable("BENCH_YTDLP_CPU_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    if (lines.size() != 2)
        return -1;
    double ms = 0;
    for (const QByteArray &field : lines[1].split(' ')) {
        const qsizetype m = field.indexOf('m');
        bool minutes = false, secs = false;
        ms += 60'000 * field.left(m).toDouble(&minutes) + 1000 * field.mid(m + 1).chopped(1).toDouble(&secs);
        if (m < 0 || !minutes || !secs)
            return -1;
    }
    return ms;
}

// Sets the run's CPU counters, in milliseconds: the whole tree, this process
// alone, yt-dlp's own part of the tree and the rest.
class CpuMeter
{
public:
    CpuMeter() : m_tree(treeCpuSeconds()), m_self(selfCpuSeconds())
    {
        QFile::remove(qEnvironmentVariable("BENCH_YTDLP_CPU_FILE"));
    }
    void report(benchmark::State &state) const
    {
        const double tree = (treeCpuSeconds() - m_tree) * 1e3;
        state.counters["cpu_ms"] = tree;
        state.counters["self_cpu_ms"] = (selfCpuSeconds() - m_self) * 1e3;
        if (const double own = ytDlpOwnCpuMs(); own >= 0) {
            state.counters["ytdlp_cpu_ms"] = own;
            state.counters["beyond_ytdlp_cpu_ms"] = tree - own;
        }
    }

private:
    double m_tree;
    double m_self;
};

// The server's address; empty when the script did not set it.
QString serverUrl()
{
    const QString url = qEnvironmentVariable("BENCH_YTDLP_URL");
    // The address-checking proxy lets anything reach this loopback server
    // only by the allowance tests use too.
    static const bool allowed = [&url] {
        CurlSession::TestOverrides overrides;
        overrides.loopbackPorts = {quint16(QUrl(url).port())};
        CurlSession::setTestOverrides(overrides);
        return true;
    }();
    (void)allowed;
    return url;
}

std::optional<YtDlpRequest> request(const QString &destination)
{
    const QString url = serverUrl();
    if (url.isEmpty())
        return std::nullopt;
    YtDlpRequest r;
    r.url = url;
    r.destination = destination;
    r.ytDlpPath = qEnvironmentVariable("BENCH_YTDLP", u"/usr/bin/yt-dlp"_s);
    r.ffmpegPath = u"/usr/bin/ffmpeg"_s;
    r.binDirectory = u"/usr/bin"_s;
    return r;
}

void BM_Runner(benchmark::State &state)
{
    const CpuMeter meter;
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
    meter.report(state);
}

void BM_Direct(benchmark::State &state)
{
    const CpuMeter meter;
    for (auto _ : state) {
        QTemporaryDir folder;
        const auto r = request(folder.path());
        if (!r) {
            state.SkipWithError("BENCH_YTDLP_URL is set by bench_ytdlp.sh");
            return;
        }
        QDir().mkpath(r->stagingPath());
        const QStringList environment = ChildProcess::environmentWith(
            {u"PYTHONUNBUFFERED=1"_s, u"PATH=/usr/bin:"_s + qEnvironmentVariable("PATH")});
        // yt-dlp as a user would run it: a proxy of the runner's own is part
        // of the runner's cost, not of the direct launch.
        QStringList arguments = r->arguments();
        if (const qsizetype at = arguments.indexOf(u"--proxy"_s); at >= 0 && at + 1 < arguments.size())
            arguments.remove(at, 2);
        ChildProcess process({r->ytDlpPath, arguments, environment, -1});
        process.waitForExit(-1);
        if (process.reap() != 0)
            state.SkipWithError("yt-dlp failed");
    }
    meter.report(state);
}

// The bytes of one GET of the server's address, sent to `proxy` as an
// absolute-address request when it is set, else straight to the server, and
// read as yt-dlp reads them (1 MB at a time) and thrown away.
qint64 fetch(const QUrl &url, const QUrl &proxy)
{
    const QUrl &to = proxy.isEmpty() ? url : proxy;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(to.port()));
    const QByteArray target = proxy.isEmpty() ? url.path().toLatin1() : url.toEncoded();
    // The proxy serves only requests that carry its address's login.
    const QByteArray login = proxy.isEmpty()
        ? QByteArray()
        : "Proxy-Authorization: Basic " + (proxy.userName() + u':' + proxy.password()).toUtf8().toBase64() + "\r\n";
    const QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + url.authority().toLatin1() + "\r\n" + login
        + "Connection: close\r\n\r\n";
    qint64 total = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size()) {
        std::vector<char> buffer(1 << 20);
        for (ssize_t got; (got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
            total += got;
    }
    ::close(fd);
    return total;
}

double threadCpuSeconds()
{
    rusage thread{};
    getrusage(RUSAGE_THREAD, &thread);
    return seconds(thread.ru_utime) + seconds(thread.ru_stime);
}

// The proxy's relaying alone, without yt-dlp's variation: the file read
// through the proxy (Relayed) and straight from the server (Read). The
// reading thread's CPU and the rest of this process (the proxy's threads)
// are counted apart.
void fetchBenchmark(benchmark::State &state, bool throughProxy)
{
    const QString url = serverUrl();
    if (url.isEmpty()) {
        state.SkipWithError("BENCH_YTDLP_URL is set by bench_ytdlp.sh");
        return;
    }
    const QUrl proxy = throughProxy ? QUrl(YtDlpProxy::url()) : QUrl();
    const double self = selfCpuSeconds(), reader = threadCpuSeconds();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += fetch(QUrl(url), proxy);
    const double runs = double(state.iterations());
    const double readerMs = (threadCpuSeconds() - reader) * 1e3 / runs;
    state.counters["reader_cpu_ms"] = readerMs;
    state.counters["others_cpu_ms"] = (selfCpuSeconds() - self) * 1e3 / runs - readerMs;
    state.counters["bytes"] = double(bytes) / runs;
}

void BM_Read(benchmark::State &state) { fetchBenchmark(state, false); }
void BM_Relayed(benchmark::State &state) { fetchBenchmark(state, true); }

} // namespace

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Relayed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Runner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();

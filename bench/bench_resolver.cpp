// Full resolution of a 5 MB Instagram post page served from loopback: the
// fetch through libcurl and TLS, the parse and the jobs. The resolver always
// fetches a post at its own https:// address, so this road has no plain
// variant; the ordinary-page rule fetches the address as given, and runs
// over TLS and over plain HTTP to show what the handshake and decryption
// cost. Beside them, in one run, `yt-dlp --simulate` on the post page
// (Debian's yt-dlp, generic extractor, through the server's proxy port), and
// the ratio of the two.

#include "resolver/CurlSession.h"
#include "resolver/HTTP.h"
#include "resolver/Resolver.h"
#include "sites/SiteParsers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QString postLink = u"https://www.instagram.com/p/DB7hJ8kL9mN/"_s;
const QString plainPostLink = u"http://www.instagram.com/p/DB7hJ8kL9mN/"_s;
// An ordinary site's page, where the image rule reads the sharing image.
const QString pagePath = u"/gallery/sunset.html"_s;
QString ordinaryPageLink(bool tls)
{
    return (tls ? u"https://www.example.org"_s : u"http://www.example.org"_s) + pagePath;
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(VANDREL_FIXTURES_DIR "/parsers/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// The post fixture with app-like markup and configuration scripts in front
// of the post data, just under the 5,000,000 bytes the fetcher keeps.
QByteArray bigPostPage()
{
    const QByteArray post = fixture("instagram_carousel.html");
    const QByteArray chunk =
        R"(<div class="x9f619 x1n2onr6 x78zum5"><a class="x1i10hfl" href="/explore/tags/sunset/" role="link"><span dir="auto">#sunset</span></a>)"
        R"(<img alt="Photo" class="xu96u03" src="https://scontent-tpe1-1.cdninstagram.com/v/t51.2885-15/469912345_n.jpg?stp=dst-jpg_e35_s640x640&amp;_nc_ht=x"></div>)"
        "\n<script type=\"application/json\" data-sjs>{\"require\":[[\"ScheduledServerJS\",\"handle\",null,[{\"__bbox\":{\"define\":[[\"PolarisSiteData\",[],{\"country_code\":\"TW\",\"video_id\":88123},1239]]}}]]]}</script>\n";
    const qsizetype at = post.indexOf("</head>");
    QByteArray filler;
    const qsizetype room = 4'999'000 - post.size();
    while (filler.size() + chunk.size() <= room)
        filler += chunk;
    return post.left(at) + filler + post.mid(at);
}

// The local fixture server of the tests, driven over its stdin.
class Server
{
public:
    Server()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            u"/usr/bin/python3"_s,
            {QStringLiteral(VANDREL_FIXTURES_DIR "/../support/fixture_server.py"), u"--dir"_s, m_dir.path()});
        const QJsonObject hello = QJsonDocument::fromJson(line()).object();
        httpPort = quint16(hello.value(u"http"_s).toInt());
        httpsPort = quint16(hello.value(u"https"_s).toInt());
        caFile = hello.value(u"ca"_s).toString();
        if (!httpPort || !httpsPort)
            qFatal("fixture server did not start");

        const QString page = m_dir.filePath(u"post.html"_s);
        QFile out(page);
        if (!out.open(QIODevice::WriteOnly) || out.write(bigPostPage()) <= 0)
            qFatal("cannot write the page");
        out.close();
        send(QJsonObject{{u"cmd"_s, u"route"_s},
                         {u"host"_s, u"www.instagram.com"_s},
                         {u"path"_s, u"/p/DB7hJ8kL9mN/"_s},
                         {u"response"_s, QJsonObject{{u"file"_s, page}, {u"ranges"_s, false}}}});
        send(QJsonObject{{u"cmd"_s, u"route"_s},
                         {u"host"_s, u"www.example.org"_s},
                         {u"path"_s, pagePath},
                         {u"response"_s, QJsonObject{{u"file"_s, page}, {u"ranges"_s, false}}}});

        CurlSession::TestOverrides o;
        o.caFile = caFile;
        o.connectTo = {u":443:127.0.0.1:"_s + QString::number(httpsPort),
                       u":80:127.0.0.1:"_s + QString::number(httpPort)};
        o.loopbackPorts = {httpPort, httpsPort};
        CurlSession::setTestOverrides(o);
    }

    ~Server()
    {
        CurlSession::setTestOverrides(std::nullopt);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

    quint16 httpPort = 0;
    quint16 httpsPort = 0;
    QString caFile;

private:
    QByteArray line()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(20000))
                qFatal("fixture server is silent");
        return m_process.readLine();
    }
    void send(const QJsonObject &command)
    {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_process.waitForBytesWritten();
        line();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
};

Server &server()
{
    static Server instance;
    return instance;
}

qint64 resolveOnceNs(const QString &link = postLink, DownloadIntent intent = DownloadIntent::post,
                     qsizetype expectedJobs = 3)
{
    QElapsedTimer timer;
    timer.start();
    const auto jobs = Resolver().resolve(link, std::nullopt, intent);
    const qint64 ns = timer.nsecsElapsed();
    if (jobs.size() != expectedJobs)
        qFatal("%s resolved to %d jobs", qPrintable(link), int(jobs.size()));
    return ns;
}

// Always over TLS: the post is fetched at its https:// address.
void BM_ResolvePostPage(benchmark::State &state)
{
    server();
    for (auto _ : state)
        state.SetIterationTime(double(resolveOnceNs()) / 1e9);
    state.SetBytesProcessed(state.iterations() * 4'999'000);
}
BENCHMARK(BM_ResolvePostPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The ordinary-page image rule on the same 5 MB page: the fetch, the scan for
// the sharing image and its one job. tls:1 over TLS, tls:0 plain HTTP.
void BM_ResolveOrdinaryPage(benchmark::State &state)
{
    server();
    const QString link = ordinaryPageLink(state.range(0) != 0);
    for (auto _ : state)
        state.SetIterationTime(double(resolveOnceNs(link, DownloadIntent::image, 1)) / 1e9);
    state.SetBytesProcessed(state.iterations() * 4'999'000);
}
BENCHMARK(BM_ResolveOrdinaryPage)
    ->ArgName("tls")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The fetch alone: libcurl, the size cap and the UTF-8 decode of HTTP::text,
// which fetches the address as given: tls:1 over TLS, tls:0 plain HTTP.
void BM_FetchPostPage(benchmark::State &state)
{
    server();
    const QString link = state.range(0) ? postLink : plainPostLink;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(HTTP::text(link, {}));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_FetchPostPage)
    ->ArgName("tls")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// Written once, so every repetition trusts the same file as a real run does.
QString systemSizeBundle(const QString &extraCA)
{
    static QTemporaryDir dir;
    const QString bundle = dir.filePath(u"bundle.pem"_s);
    if (QFile::exists(bundle))
        return bundle;
    QFile system(u"/etc/ssl/certs/ca-certificates.crt"_s), extra(extraCA), out(bundle);
    if (!system.open(QIODevice::ReadOnly) || !extra.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
        || out.write(system.readAll() + '\n' + extra.readAll()) <= 0)
        return {};
    return bundle;
}

// The TLS fetch trusting as many certificates as the system does (its bundle
// plus the fixture's CA), as a real fetch does: cpu_ms is this thread's CPU
// per fetch, the certificate loading included.
void BM_FetchPostPageSystemSizeTrust(benchmark::State &state)
{
    Server &s = server();
    const QString bundle = systemSizeBundle(s.caFile);
    if (bundle.isEmpty()) {
        state.SkipWithError("cannot write the system-size CA bundle");
        return;
    }
    std::optional<CurlSession::TestOverrides> o = CurlSession::testOverrides();
    o->caFile = bundle;
    CurlSession::setTestOverrides(o);
    double cpuMs = 0;
    for (auto _ : state) {
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(HTTP::text(postLink, {}));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        cpuMs += double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    }
    state.counters["cpu_ms"] = cpuMs / double(state.iterations());
    o->caFile = s.caFile;
    CurlSession::setTestOverrides(o);
}
BENCHMARK(BM_FetchPostPageSystemSizeTrust)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The parts of one resolution without the network: parsing the page's bytes
// as fetched, as the post rule does.
void BM_ParsePostPage(benchmark::State &state)
{
    const QByteArray page = bigPostPage();
    for (auto _ : state) {
        const auto parsed = SiteParsers::parseMetaHTMLUtf8(page, u"DB7hJ8kL9mN"_s);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParsePostPage)->Unit(benchmark::kMillisecond);

// One yt-dlp run and one resolution per iteration, so the ratio comes from one run.
void BM_YtDlpSimulateSamePage(benchmark::State &state)
{
    Server &s = server();
    double ytdlpMs = 0, resolverMs = 0;
    for (auto _ : state) {
        QProcess ytdlp;
        ytdlp.setStandardOutputFile(QProcess::nullDevice());
        ytdlp.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        ytdlp.start(u"/usr/bin/yt-dlp"_s,
                    {u"--simulate"_s, u"--ignore-config"_s, u"--no-cache-dir"_s, u"--force-generic-extractor"_s,
                     u"--no-check-certificate"_s, u"--proxy"_s, u"http://127.0.0.1:"_s + QString::number(s.httpPort),
                     postLink});
        if (!ytdlp.waitForStarted()) {
            state.SkipWithError("yt-dlp is not installed");
            return;
        }
        ytdlp.waitForFinished(120000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        ytdlpMs += ms;
        resolverMs += double(resolveOnceNs()) / 1e6;
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["ytdlp_ms"] = ytdlpMs / n;
    state.counters["resolver_ms"] = resolverMs / n;
    state.counters["ytdlp_over_resolver"] = ytdlpMs / resolverMs;
}
BENCHMARK(BM_YtDlpSimulateSamePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

#include "engine/BrowserCookies.h"

#include "engine/ChildProcess.h"
#include "engine/ToolEnvironment.h"
#include "engine/YtDlpProxy.h"
#include "settings/AppPaths.h"
#include "sites/CookieFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct Entry
{
    std::chrono::steady_clock::time_point exported;
    std::optional<QString> header;
};

constexpr auto freshFor = std::chrono::seconds(300);
constexpr auto exportLimit = std::chrono::seconds(60);

// Guards cache() only; never held while yt-dlp runs.
std::mutex &lock()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, Entry> &cache()
{
    static QHash<QString, Entry> entries;
    return entries;
}

bool writePrivate(const QString &path, const char *text)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto length = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, size_t(length)) == length;
    return ::close(fd) == 0 && written;
}

// The exports under way, so that quitting can stop them and wait until each
// has removed its file.
struct Running
{
    std::mutex lock; // guards count and stopping only
    std::condition_variable ended;
    int count = 0;
    bool stopping = false;
};

Running &running()
{
    static Running *const value = new Running;
    return *value;
}

bool stopping()
{
    std::lock_guard guard(running().lock);
    return running().stopping;
}

// Counts one export from its start until its files are gone.
class RunningExport
{
public:
    RunningExport()
    {
        std::lock_guard guard(running().lock);
        m_started = !running().stopping;
        if (m_started)
            ++running().count;
    }
    ~RunningExport()
    {
        if (!m_started)
            return;
        std::lock_guard guard(running().lock);
        --running().count;
        running().ended.notify_all();
    }
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

enum class Ending
{
    exited,
    cancelled,
    timedOut
};

// Waits for yt-dlp, ending it early for a cancel, a quit or the time limit.
Ending await(ChildProcess &child, const CancelFlag *cancel, const BrowserCookies::Clock &clock)
{
    const auto deadline = clock() + exportLimit;
    Ending ending = Ending::exited;
    while (!child.waitForExit(100)) {
        if (stopping() || (cancel && cancel->isCancelled()))
            ending = Ending::cancelled;
        else if (clock() >= deadline)
            ending = Ending::timedOut;
        else
            continue;
        child.terminate();
        // One that ignores the request is killed when `child` goes.
        if (child.waitForExit(1000))
            child.reap();
        return ending;
    }
    child.reap();
    return ending;
}

// None when the export was cancelled or stopped: such a result is not an answer.
std::optional<std::optional<QString>> exportCookies(const QString &domain, const QString &browserName,
                                                    const QString &ytDlp, const CancelFlag *cancel,
                                                    const BrowserCookies::Clock &clock)
{
    // Declared first, so it ends last: the files are gone by then.
    const RunningExport counted;
    if (!counted.started() || (cancel && cancel->isCancelled()))
        return std::nullopt;
    // The file holds the user's session cookies: it lives inside a folder only
    // the user can enter (0700), is itself 0600, and the folder goes with
    // everything in it when this scope ends.
    AppPaths::ensureDirectory(AppPaths::temporaries());
    QTemporaryDir folder(QDir(AppPaths::temporaries()).filePath(u"vr-ck-XXXXXX"_s));
    if (!folder.isValid())
        return std::optional<QString>();
    const QString cookies = folder.filePath(u"vr-ck-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                            + u".txt"_s);
    // Made here so that its mode is ours; yt-dlp rewrites it in place. It loads
    // an existing cookies file first and refuses one without this first line.
    if (!writePrivate(cookies, "# Netscape HTTP Cookie File\n"))
        return std::optional<QString>();
    // Like every yt-dlp run of ours, through the address-checking proxy.
    const QString proxy = YtDlpProxy::url();
    if (proxy.isEmpty())
        return std::nullopt;
    const QStringList arguments = {
        u"--cookies-from-browser"_s, browserName, u"--cookies"_s, cookies, u"--simulate"_s, u"--no-warnings"_s, u"-q"_s,
        u"--socket-timeout"_s, u"3"_s,
        // Refused by the proxy: yt-dlp only has to start, read the browser and save its cookies.
        u"http://127.0.0.1:9/"_s};
    Ending ending;
    try {
        // The proxy's secret goes in the environment, never on the command line.
        ChildProcess child({ytDlp, arguments, ToolEnvironment::throughProxy(proxy), -1});
        ending = await(child, cancel, clock);
    } catch (const std::exception &) {
        return std::optional<QString>();
    }
    if (ending == Ending::cancelled)
        return std::nullopt;
    // A browser store that hangs yt-dlp gives no cookie, like any other failure.
    if (ending == Ending::timedOut)
        return std::optional<QString>();
    // Its exit status says nothing about the cookies: the dummy fetch always fails.
    QFile file(cookies);
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    file.close();
    file.remove();
    // The resolver sends the header only to the https root of the domain's pages.
    return SiteLogic::netscapeCookieHeader(text, domain, {true, u"/"_s, QDateTime::currentSecsSinceEpoch()});
}

} // namespace

std::optional<QString> BrowserCookies::header(const QString &domain, CookieBrowser browser, const QString &ytDlp,
                                              const CancelFlag *cancel)
{
    return header(domain, browser, ytDlp, &std::chrono::steady_clock::now, cancel);
}

std::optional<QString> BrowserCookies::header(const QString &domain, CookieBrowser browser, const QString &ytDlp,
                                              const Clock &clock, const CancelFlag *cancel)
{
    const auto browserName = CookieBrowsers::ytDlpName(browser);
    if (!browserName)
        return std::nullopt;
    const QString key = rawValue(browser) + u'|' + domain;
    {
        std::lock_guard guard(lock());
        const auto found = cache().constFind(key);
        if (found != cache().constEnd() && clock() - found->exported < freshFor)
            return found->header;
    }
    const auto result = exportCookies(domain, *browserName, ytDlp, cancel, clock);
    if (!result)
        return std::nullopt; // cancelled or stopped: asked again next time
    // Fresh from the end of the export.
    const auto finished = clock();
    std::lock_guard guard(lock());
    cache().insert(key, Entry{finished, *result});
    return *result;
}

void BrowserCookies::stopAll()
{
    std::unique_lock guard(running().lock);
    running().stopping = true;
    // Each export looks every 100 ms and gives yt-dlp a second before it is killed.
    running().ended.wait_for(guard, std::chrono::seconds(5), [] { return running().count == 0; });
}

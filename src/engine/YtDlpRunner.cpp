#include "engine/YtDlpRunner.h"
#include "sites/SiteLogic.h"

#include "engine/Cancelled.h"
#include "engine/ChildProcess.h"
#include "engine/FileSave.h"
#include "engine/FriendlyError.h"
#include "engine/H264Converter.h"
#include "engine/ToolEnvironment.h"
#include "engine/YtDlpOutput.h"
#include "engine/YtDlpProxy.h"
#include "settings/AppLog.h"
#include "sites/ExtractFailure.h"
#include "sites/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The staging folder's random name means nothing to the user and must not
// decide the wording of a failure: its lines name the file alone.
QString withoutStaging(QString lines, const QString &staging)
{
    lines.replace(staging + u'/', QString());
    lines.replace(staging, QString());
    return lines;
}

struct Pipe
{
    int read = -1;
    int write = -1;

    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        closeWrite();
        if (read >= 0)
            ::close(read);
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

struct RemoveFolder
{
    QString path;
    ~RemoveFolder() { QDir(path).removeRecursively(); }
};

// Reads the pipe until its end, or until the child has exited and the pipe
// holds nothing more (a grandchild may keep the pipe open). Lines the child
// wrote just before exiting are all read.
void readToEnd(int fd, ChildProcess &process, YtDlpOutput &output)
{
    char buffer[65536];
    bool exited = false;
    for (;;) {
        pollfd entries[2] = {{fd, POLLIN, 0}, {process.exitFd(), POLLIN, 0}};
        const int count = process.exitFd() >= 0 && !exited ? 2 : 1;
        if (::poll(entries, nfds_t(count), exited ? 0 : -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (count == 2 && (entries[1].revents & POLLIN)) {
            exited = true;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        if (entries[0].revents & (POLLIN | POLLHUP | POLLERR) || exited) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                output.feed(QByteArrayView(buffer, got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return; // the end of the stream, or nothing left after the exit
        }
    }
}

bool isInside(const QString &file, const QString &folder)
{
    const QString real = QFileInfo(file).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !real.isEmpty() && !root.isEmpty() && real.startsWith(root + u'/');
}

} // namespace

namespace {

// The runs inside run() and the yt-dlp processes they started, for the stop
// at quit. Its lock guards these fields only; no other lock is taken under it.
struct LiveRuns
{
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    std::vector<std::weak_ptr<ChildProcess>> processes;
    bool stopping = false;

    // The processes still alive.
    std::vector<std::shared_ptr<ChildProcess>> alive()
    {
        std::vector<std::shared_ptr<ChildProcess>> out;
        std::lock_guard guard(lock);
        for (const auto &process : processes) {
            if (auto p = process.lock())
                out.push_back(std::move(p));
        }
        return out;
    }

    // Waits at most `limit` for every run to have left run(); true when they have.
    bool waitForNone(std::chrono::seconds limit)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [this] { return running == 0; });
    }
};

LiveRuns &live()
{
    static LiveRuns runs;
    return runs;
}

// Counted among the live runs for its scope; made before the staging
// folder's removal and so gone only after it.
struct LiveRun
{
    LiveRun()
    {
        std::lock_guard guard(live().lock);
        if (live().stopping)
            throw Cancelled();
        ++live().running;
    }
    ~LiveRun()
    {
        std::lock_guard guard(live().lock);
        --live().running;
        live().changed.notify_all();
    }
};

// Adds a started process to the live ones; false when the stop at quit has begun.
bool adopt(const std::shared_ptr<ChildProcess> &process)
{
    std::lock_guard guard(live().lock);
    auto &all = live().processes;
    std::erase_if(all, [](const std::weak_ptr<ChildProcess> &p) { return p.expired(); });
    all.push_back(process);
    return !live().stopping;
}

} // namespace

void YtDlpRunner::stop()
{
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard guard(m_lock);
        process = m_process;
    }
    if (process)
        process->terminate();
}

void YtDlpRunner::stopAll()
{
    {
        std::lock_guard guard(live().lock);
        live().stopping = true;
    }
    for (const auto &process : live().alive())
        process->terminate();
    if (live().waitForNone(std::chrono::seconds(2)))
        return;
    for (const auto &process : live().alive())
        process->kill();
    live().waitForNone(std::chrono::seconds(3));
}

YtOutcome YtDlpRunner::run(const YtDlpRequest &request, const CancelFlag &cancel, const EventFn &onEvent)
{
    if (cancel.isCancelled())
        throw Cancelled();
    const LiveRun counted;
    const QString staging = request.stagingPath();
    // Only the user sees the partial files; the finished one leaves it with the saved mode.
    QDir().mkpath(request.destination);
    ::mkdir(QFile::encodeName(staging).constData(), 0700);
    const RemoveFolder cleanup{staging};
    return runStaged(request, cancel, onEvent);
}

YtOutcome YtDlpRunner::runStaged(const YtDlpRequest &request, const CancelFlag &cancel, const EventFn &onEvent)
{
    QStringList changes = {u"PYTHONUNBUFFERED=1"_s};
    if (request.binDirectory)
        changes << u"PATH="_s + *request.binDirectory + u':' + qEnvironmentVariable("PATH");
    YtDlpOutput output(onEvent);
    Pipe pipe;

    // Every connection yt-dlp makes goes through the proxy that refuses this
    // machine and its network; without it yt-dlp does not run. The proxy's
    // address holds its secret, so it goes in the environment, which only
    // this account can read, and no other proxy setting is inherited.
    const QString proxy = YtDlpProxy::url();
    if (proxy.isEmpty())
        throw ExtractFailure(FriendlyError::message(QString()));

    if (cancel.isCancelled())
        throw Cancelled();
    auto process = std::make_shared<ChildProcess>(ChildProcess::Options{
        request.ytDlpPath, request.arguments(), ToolEnvironment::throughProxy(proxy, changes), pipe.write});
    pipe.closeWrite();
    {
        std::lock_guard guard(m_lock);
        m_process = process;
    }
    // A stop that came before the process was recorded found nothing to end.
    if (!adopt(process) || cancel.isCancelled())
        process->terminate();
    readToEnd(pipe.read, *process, output);
    const int status = process->reap();
    {
        std::lock_guard guard(m_lock);
        m_process.reset();
    }

    if (cancel.isCancelled())
        throw Cancelled();
    const YtDlpOutput::Values values = output.values();
    const QString errors = values.errors.join(u'\n');
    // The paths come from printed text; only files of this run's own folder are taken.
    QList<YtDlpOutput::Finished> done;
    for (const YtDlpOutput::Finished &finished : values.finished) {
        if (!finished.file.isEmpty() && isInside(finished.file, request.stagingPath()))
            done << finished;
    }
    if (done.isEmpty()) {
        if (status != 0 || values.finished.isEmpty()) {
            const QString shown = withoutStaging(errors, request.stagingPath());
            throw YtDlpFailure(FriendlyError::message(shown, request.cookies), errors,
                               request.cookies != CookieBrowser::none && FriendlyError::cookiesUnreadable(shown));
        }
        throw YtDlpFailure(FriendlyError::message(QString()), errors);
    }
    // What a run finished is kept even when a later entry of a list failed.
    if (status != 0)
        AppLog::write(u"yt-dlp ended with status %1 after saving %2 file(s): "_s.arg(status).arg(done.size())
                      + withoutStaging(errors, request.stagingPath()));

    // A list link (a playlist, a page of several videos) finishes one file
    // per entry: each is saved under its own name; the first is the outcome.
    std::optional<YtOutcome> outcome;
    std::optional<QString> firstFailure;
    for (const YtDlpOutput::Finished &finished : std::as_const(done)) {
        QString saved;
        try {
            saved = save(request, finished, cancel, onEvent);
        } catch (const ExtractFailure &failure) {
            AppLog::write(u"yt-dlp file not saved: "_s + failure.message());
            if (!firstFailure)
                firstFailure = failure.message();
            continue;
        }
        if (!outcome)
            outcome = YtOutcome{saved, finished.title, values.thumbnail};
        else
            AppLog::write(u"yt-dlp saved another entry of the same link: "_s + saved);
    }
    if (!outcome)
        throw ExtractFailure(*firstFailure);
    return *outcome;
}

QString YtDlpRunner::save(const YtDlpRequest &request, const YtDlpOutput::Finished &finished, const CancelFlag &cancel,
                          const EventFn &onEvent)
{
    QString file = finished.file;
    if (request.ffmpegPath && H264Converter::needsConversion(finished.codec, file)) {
        if (onEvent)
            onEvent(YtEvent::merging());
        if (const auto converted = H264Converter::convert(file, *request.ffmpegPath, finished.height, cancel))
            file = *converted;
    }
    if (cancel.isCancelled())
        throw Cancelled();

    const QFileInfo info(file);
    QString name;
    if (!YtDlpRequest::isGenericTitle(finished.title))
        name = *finished.title;
    else if (!YtDlpRequest::isGenericTitle(request.fallbackTitle))
        name = *request.fallbackTitle;
    else
        name = info.completeBaseName().remove(QRegularExpression(u" \\[[^\\]]*\\]$"_s));
    name = SiteLogic::leftGraphemes(SiteLogic::sanitizeFilename(name), 120);

    const QString target = FileSave::uniqueURL(request.destination, name, info.suffix());
    if (const auto failure = FileSave::move(file, target))
        throw ExtractFailure(*failure);
    return target;
}

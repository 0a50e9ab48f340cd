#include "engine/ToolInstaller.h"
#include "sites/SiteLogic.h"

#include "BuildConfig.h"
#include "engine/EnginePool.h"
#include "engine/ExecutableCheck.h"
#include "engine/ExternalTools.h"
#include "engine/MainThread.h"
#include "settings/AppLog.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

// One install run; every caller that joins it waits on the same future.
struct ToolInstaller::Task
{
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
};

ToolInstaller::Sources ToolInstaller::Sources::configured()
{
    return {QString::fromUtf8(VANDREL_YTDLP_ARCHIVE_URL), QString::fromUtf8(VANDREL_FFMPEG_ARCHIVE_URL),
            QString::fromUtf8(VANDREL_FFMPEG_SHA256), ExternalTools::systemFolders()};
}

ToolInstaller::ToolInstaller(Sources sources, QObject *parent)
    : QObject(parent),
      m_sources(std::move(sources)),
      m_ytDlpStatus(Copy::notInstalled),
      m_ffmpegStatus(Copy::notInstalled)
{ }

ToolInstaller::~ToolInstaller()
{
    // A running install publishes through this object, and its callers read
    // it after the install ends; let them all leave first. The GUI thread
    // keeps serving their hand-overs meanwhile.
    while (m_callers.load() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {

// The longest line of an install failure shown, in characters as the user sees them.
constexpr qsizetype longestNote = 90;

// Counts a caller in for as long as it runs inside the installer.
struct CallerScope
{
    explicit CallerScope(std::atomic<int> &count, bool alreadyCounted = false) : count(count)
    {
        if (!alreadyCounted)
            ++count;
    }
    ~CallerScope() { --count; }
    std::atomic<int> &count;
};

} // namespace

QString ToolInstaller::ytDlpPath() const
{
    std::lock_guard guard(m_pathsLock);
    return m_ytDlpPath;
}

QString ToolInstaller::ffmpegPath() const
{
    std::lock_guard guard(m_pathsLock);
    return m_ffmpegPath;
}

void ToolInstaller::installIfNeeded()
{
    CallerScope scope(m_callers);
    if (binariesReady())
        refreshLabels();
    else
        joinInstall();
}

void ToolInstaller::install()
{
    CallerScope scope(m_callers);
    joinInstall();
}

void ToolInstaller::ensureReady()
{
    CallerScope scope(m_callers);
    if (!binariesReady())
        joinInstall();
}

void ToolInstaller::startInstall()
{
    ++m_callers;
    startOnEnginePool([this] {
        CallerScope scope(m_callers, true);
        install();
    });
}

void ToolInstaller::startInstallIfNeeded()
{
    ++m_callers;
    startOnEnginePool([this] {
        CallerScope scope(m_callers, true);
        installIfNeeded();
    });
}

bool ToolInstaller::binariesReady() const
{
    const auto ready = [](const QString &path) {
        const QFileInfo info(path);
        return !path.isEmpty() && info.isFile() && info.isExecutable();
    };
    return ready(ytDlpPath()) && ready(ffmpegPath());
}

void ToolInstaller::joinInstall()
{
    std::shared_ptr<Task> task;
    {
        std::lock_guard guard(m_lock);
        if (!m_inflight) {
            m_inflight = std::make_shared<Task>();
            // Its own thread, so callers waiting on pool threads cannot starve it.
            std::thread([this, run = m_inflight] {
                try {
                    installBody();
                } catch (...) {
                }
                run->done.set_value();
            }).detach();
        }
        task = m_inflight;
    }
    task->finished.wait();
    std::lock_guard guard(m_lock);
    // A later install may already have taken the slot; that one is not ours to clear.
    if (m_inflight == task)
        m_inflight.reset();
}

std::optional<QString> ToolInstaller::existing(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable() && ExecutableCheck::isElf(path))
        return path;
    return std::nullopt;
}

std::optional<QString> ToolInstaller::systemBinary(const QString &name) const
{
    for (const QString &folder : m_sources.systemFolders) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

QString ToolInstaller::versionLine(const QString &path, const QStringList &arguments)
{
    const auto finished = ExternalTools::run({path, arguments, /*keepOutput=*/true});
    if (!finished)
        return Copy::usingSystem;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(finished->output);
    if (utf8.hasError())
        text.clear();
    for (const QString &line : text.split(u'\n')) {
        if (line.isEmpty())
            continue;
        // Cut at a character boundary, counting what the user sees as one character.
        return SiteLogic::leftGraphemes(line, longestNote);
    }
    return Copy::usingSystem;
}

void ToolInstaller::prepareExecutable(const QString &path) { ::chmod(QFile::encodeName(path).constData(), 0755); }

void ToolInstaller::refreshLabels()
{
    const auto pick = [this](const QString &inUse, const QString &installed, const QString &name) {
        if (!inUse.isEmpty())
            return std::optional<QString>(inUse);
        if (auto found = existing(installed))
            return found;
        return systemBinary(name);
    };
    const auto ytDlp = pick(ytDlpPath(), AppPaths::ytDlp(), ExternalTools::ytDlpName);
    const auto ffmpeg = pick(ffmpegPath(), AppPaths::ffmpeg(), ExternalTools::ffmpegName);
    const QString ytDlpLabel = ytDlp ? versionLine(*ytDlp, ExternalTools::ytDlpVersionArguments) : Copy::notInstalled;
    const QString ffmpegLabel = ffmpeg ? versionLine(*ffmpeg, ExternalTools::ffmpegVersionArguments)
                                       : Copy::notInstalled;
    MainThread::run([&] {
        setPaths(ytDlp, ffmpeg);
        setYtDlpStatus(ytDlpLabel);
        setFfmpegStatus(ffmpegLabel);
        if (ytDlp && ffmpeg && m_message == Copy::toolsDownloading)
            setMessage(Copy::toolsReady);
    });
}

void ToolInstaller::installBody()
{
    MainThread::run([this] {
        setBusy(true);
        setMessage(Copy::toolsDownloading);
    });
    AppPaths::ensureDirectory(AppPaths::bin());
    std::optional<QString> failure;
    try {
        const Obtained ytDlp = obtainYtDlp();
        const Obtained ffmpeg = obtainFfmpeg();
        MainThread::run([&] {
            setPaths(ytDlp.first, ffmpeg.first);
            setYtDlpStatus(ytDlp.second);
            setFfmpegStatus(ffmpeg.second);
            setMessage(Copy::toolsReady);
            setBusy(false);
        });
    } catch (const ExtractFailure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        auto ytDlp = existing(AppPaths::ytDlp());
        if (!ytDlp)
            ytDlp = systemBinary(ExternalTools::ytDlpName);
        auto ffmpeg = existing(AppPaths::ffmpeg());
        if (!ffmpeg)
            ffmpeg = systemBinary(ExternalTools::ffmpegName);
        MainThread::run([&] {
            setPaths(ytDlp, ffmpeg);
            setYtDlpStatus(ytDlp ? Copy::usingSystem : Copy::notInstalled);
            setFfmpegStatus(ffmpeg ? Copy::usingSystem : Copy::notInstalled);
            setMessage(Copy::toolsFailed);
            setBusy(false);
        });
        AppLog::write(u"tool install: "_s + *failure);
    }
    refreshLabels();
}

void ToolInstaller::setPaths(const std::optional<QString> &ytDlp, const std::optional<QString> &ffmpeg)
{
    bool ytDlpChanged = false;
    bool ffmpegChanged = false;
    {
        std::lock_guard guard(m_pathsLock);
        const QString newYtDlp = ytDlp.value_or(QString());
        const QString newFfmpeg = ffmpeg.value_or(QString());
        ytDlpChanged = newYtDlp != m_ytDlpPath;
        ffmpegChanged = newFfmpeg != m_ffmpegPath;
        m_ytDlpPath = newYtDlp;
        m_ffmpegPath = newFfmpeg;
    }
    // Signals go out after the lock is released.
    if (ytDlpChanged)
        emit ytDlpPathChanged();
    if (ffmpegChanged)
        emit ffmpegPathChanged();
}

void ToolInstaller::setYtDlpStatus(const QString &status)
{
    if (status == m_ytDlpStatus)
        return;
    m_ytDlpStatus = status;
    emit ytDlpStatusChanged();
}

void ToolInstaller::setFfmpegStatus(const QString &status)
{
    if (status == m_ffmpegStatus)
        return;
    m_ffmpegStatus = status;
    emit ffmpegStatusChanged();
}

void ToolInstaller::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ToolInstaller::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

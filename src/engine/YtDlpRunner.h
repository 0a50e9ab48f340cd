#pragma once

#include "engine/CancelFlag.h"
#include "engine/YtDlpOutput.h"
#include "engine/YtDlpRequest.h"
#include "engine/YtEvent.h"
#include "sites/ExtractFailure.h"

#include <functional>
#include <memory>
#include <mutex>

class ChildProcess;

// A failed yt-dlp run: the friendly message, plus the error lines it came
// from, which still say whether a login might help.
class YtDlpFailure : public ExtractFailure
{
public:
    YtDlpFailure(QString message, QString errorLines, bool cookiesUnreadable = false)
        : ExtractFailure(std::move(message)),
          m_errorLines(std::move(errorLines)),
          m_cookiesUnreadable(cookiesUnreadable)
    { }
    const QString &errorLines() const noexcept { return m_errorLines; }
    // The run read a browser's cookies and failed only because it could not.
    bool cookiesUnreadable() const noexcept { return m_cookiesUnreadable; }

private:
    QString m_errorLines;
    bool m_cookiesUnreadable = false;
};

// Runs yt-dlp for one request in a hidden staging folder inside the download
// folder, turns what it prints into events, converts each finished file to
// H.264 when needed and gives it its final name in the download folder (a
// list link finishes several; the first is the outcome). One runner serves
// one run; run() blocks its (background) thread, stop() may come from any thread.
class YtDlpRunner
{
public:
    using EventFn = std::function<void(const YtEvent &)>;

    // Throws Cancelled when the flag is set (cancel and retry set it before
    // they stop the run), the launch error (std::runtime_error) when yt-dlp
    // cannot start, and YtDlpFailure when it fails. The staging folder is gone
    // however the run ends. Events come on the calling thread.
    YtOutcome run(const YtDlpRequest &request, const CancelFlag &cancel, const EventFn &onEvent);

    // Asks the running yt-dlp, if any, to end.
    void stop();

    // At quit, for good: every run is stopped (killed when it has not ended
    // within two seconds) and no new one starts. Returns once each run has
    // left run(), its staging folder removed, or after five seconds.
    static void stopAll();

private:
    YtOutcome runStaged(const YtDlpRequest &request, const CancelFlag &cancel, const EventFn &onEvent);
    // Converts one finished file when needed and moves it into the download
    // folder under its own unique name, which it answers.
    static QString save(const YtDlpRequest &request, const YtDlpOutput::Finished &finished, const CancelFlag &cancel,
                        const EventFn &onEvent);

    std::mutex m_lock; // guards m_process only
    std::shared_ptr<ChildProcess> m_process;
};

#pragma once

#include "resolver/ResolvedDownload.h"

#include <QString>

#include <atomic>
#include <functional>

// One direct download over HTTP(S) into a temporary file "vr-" + UUID (0600)
// in the application's own temporary folder (AppPaths::temporaries()), following the shared libcurl rules (public
// addresses only, checked on every redirect hop and at connect time; no cookie
// engine). The body goes straight to disk. One object serves one download:
// start() blocks its background thread, cancel() may come from any thread.
class FileDownload
{
public:
    struct Request
    {
        QString url;
        HeaderMap headers;
        int noDataSeconds = 30;   // fail after this long without data
        int totalSeconds = 21600; // six hours for the whole download
    };

    // Bytes written so far and bytes expected (-1 when unknown), each time more
    // arrived; called on start()'s thread with no lock held. Set before start.
    std::function<void(qint64 written, qint64 expected)> onProgress;

    // The temporary file holding the complete body; it belongs to the caller.
    // Throws Cancelled after cancel(), ExtractFailure "HTTP <status>" for a
    // status of 400 or above (leaving no file), ExtractFailure for a refused
    // address, or the transport or file error (std::runtime_error).
    QString start(const Request &request);

    // Stops the transfer; start() then throws Cancelled. A cancel that comes
    // before start() makes it throw at once; after the result it does nothing.
    void cancel();

private:
    std::atomic<bool> m_cancelled = false;
};

#pragma once

#include "engine/CancelFlag.h"
#include "engine/Transfer.h"
#include "resolver/ResolvedDownload.h"
#include "settings/CookieBrowser.h"
#include "sites/Site.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One resolution as the pipeline asks for it.
struct ResolveCall
{
    QString url;
    std::optional<QString> hint;
    DownloadIntent intent = DownloadIntent::video;
    CookieBrowser cookies = CookieBrowser::none;
    // Present only when a cookie browser is in effect and yt-dlp is installed:
    // the "Cookie" header value for a registrable domain, or none.
    std::function<std::optional<QString>(const QString &domain)> cookieHeader;
};

// Throws like the resolver: ExtractFailure or a platform error.
using ResolveFn = std::function<QList<ResolvedDownload>(const ResolveCall &call)>;
// A set `cancel` (the item's) ends a running export.
using CookieHeaderFn = std::function<std::optional<QString>(const QString &domain, CookieBrowser browser,
                                                            const QString &ytDlpPath, const CancelFlag &cancel)>;

// The three outside calls a download run makes. All are called on the run's
// pool thread. The standard set uses the real resolver, the browser-cookie
// export and the transfer strategies; tests put stand-ins in their place.
struct PipelineParts
{
    ResolveFn resolve;
    CookieHeaderFn cookieHeader;
    TransferFn transfer;

    static PipelineParts standard();
};

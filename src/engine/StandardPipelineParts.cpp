// The real outside calls of a download run. Kept apart from the queue so that
// programs giving their own parts (the tests) do not link these.
#include "engine/BrowserCookies.h"
#include "engine/DownloadManager.h"
#include "engine/PipelineParts.h"
#include "resolver/Resolver.h"

PipelineParts PipelineParts::standard()
{
    PipelineParts parts;
    parts.resolve = [](const ResolveCall &call) {
        return Resolver(call.cookies, call.cookieHeader).resolve(call.url, call.hint, call.intent);
    };
    parts.cookieHeader = [](const QString &domain, CookieBrowser browser, const QString &ytDlpPath,
                            const CancelFlag &cancel) {
        return BrowserCookies::header(domain, browser, ytDlpPath, &cancel);
    };
    parts.transfer = [](const TransferContext &context) { return ::transfer(context); };
    return parts;
}

DownloadManager::DownloadManager(AppSettings *settings, ToolInstaller *tools, QObject *parent)
    : DownloadManager(settings, tools, PipelineParts::standard(), parent)
{ }

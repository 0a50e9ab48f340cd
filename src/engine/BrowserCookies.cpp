#include "engine/BrowserCookies.h"

#include "engine/ExternalTools.h"
#include "sites/CookieFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

struct Entry
{
    std::chrono::steady_clock::time_point exported;
    std::optional<QString> header;
};

constexpr auto freshFor = std::chrono::seconds(300);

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

std::optional<QString> exportCookies(const QString &domain, const QString &browserName, const QString &ytDlp)
{
    // The file holds the user's session cookies: it lives inside a folder only
    // the user can enter (0700), is itself 0600, and the folder goes with
    // everything in it when this scope ends.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(u"vr-ck-XXXXXX"_qs));
    if (!folder.isValid())
        return std::nullopt;
    const QString cookies =
        folder.filePath(u"vr-ck-"_qs + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".txt"_qs);
    // Made here so that its mode is ours; yt-dlp rewrites it in place. It loads
    // an existing cookies file first and refuses one without this first line.
    if (!writePrivate(cookies, "# Netscape HTTP Cookie File\n"))
        return std::nullopt;
    const QStringList arguments = {
        u"--cookies-from-browser"_qs, browserName, u"--cookies"_qs, cookies, u"--simulate"_qs, u"--no-warnings"_qs,
        u"-q"_qs, u"--socket-timeout"_qs, u"3"_qs,
        // Nothing listens there: yt-dlp only has to start, read the browser and save its cookies.
        u"http://127.0.0.1:9/"_qs};
    // Its exit status says nothing about the cookies: the dummy fetch always fails.
    if (!ExternalTools::run({ytDlp, arguments}))
        return std::nullopt;
    QFile file(cookies);
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    file.close();
    file.remove();
    // The resolver sends the header only to the https root of the domain's pages.
    return SiteLogic::netscapeCookieHeader(text, domain,
                                           {true, u"/"_qs, QDateTime::currentSecsSinceEpoch()});
}

} // namespace

std::optional<QString> BrowserCookies::header(const QString &domain, CookieBrowser browser, const QString &ytDlp)
{
    return header(domain, browser, ytDlp, &std::chrono::steady_clock::now);
}

std::optional<QString> BrowserCookies::header(const QString &domain, CookieBrowser browser, const QString &ytDlp,
                                              const Clock &clock)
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
    auto result = exportCookies(domain, *browserName, ytDlp);
    // Fresh from the end of the export.
    const auto finished = clock();
    std::lock_guard guard(lock());
    cache().insert(key, Entry{finished, result});
    return result;
}

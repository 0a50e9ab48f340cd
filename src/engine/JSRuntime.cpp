#include "engine/JSRuntime.h"

#include "engine/ChildProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <mutex>

using namespace Qt::StringLiterals;

namespace JSRuntime {

std::optional<QString> argument()
{
    const QString home = QDir::homePath();
    const QStringList folders = {u"/opt/homebrew/bin"_s, u"/usr/local/bin"_s, u"/usr/bin"_s, home + u"/.deno/bin"_s,
                                 home + u"/.local/bin"_s};
    for (const QString &name : {u"deno"_s, u"node"_s, u"bun"_s}) {
        for (const QString &folder : folders) {
            const QString path = folder + u'/' + name;
            const QFileInfo info(path);
            if (info.isFile() && info.isExecutable())
                return name + u':' + path;
        }
    }
    return std::nullopt;
}

namespace {

// What the program prints for "--help"; empty when it cannot be started.
QByteArray helpText(const QString &program)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    QByteArray text;
    try {
        ChildProcess process({program, {u"--help"_s}, std::nullopt, fds[1]});
        ::close(fds[1]);
        fds[1] = -1;
        char buffer[16384];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            text.append(buffer, got);
        }
        process.reap();
    } catch (const std::exception &) {
    }
    if (fds[1] >= 0)
        ::close(fds[1]);
    ::close(fds[0]);
    return text;
}

} // namespace

bool supported(const QString &ytDlpPath)
{
    static std::mutex lock; // guards known only
    static QHash<QString, bool> known;
    const QFileInfo info(ytDlpPath);
    // A replaced program (an update) is asked again.
    const QString key = info.canonicalFilePath() + u'|' + QString::number(info.size()) + u'|'
        + QString::number(info.lastModified().toMSecsSinceEpoch());
    {
        std::lock_guard guard(lock);
        if (const auto it = known.constFind(key); it != known.cend())
            return *it;
    }
    const bool answer = helpText(ytDlpPath).contains("--js-runtimes");
    std::lock_guard guard(lock);
    known.insert(key, answer);
    return answer;
}

} // namespace JSRuntime

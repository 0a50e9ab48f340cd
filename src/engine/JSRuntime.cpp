#include "engine/JSRuntime.h"

#include "engine/ExternalTools.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace JSRuntime {

std::optional<QString> argument()
{
    const QString home = QDir::homePath();
    const QStringList folders = {u"/opt/homebrew/bin"_qs, u"/usr/local/bin"_qs, u"/usr/bin"_qs,
                                 home + u"/.deno/bin"_qs, home + u"/.local/bin"_qs};
    for (const QString &name : {u"deno"_qs, u"node"_qs, u"bun"_qs}) {
        for (const QString &folder : folders) {
            const QString path = folder + u'/' + name;
            const QFileInfo info(path);
            if (info.isFile() && info.isExecutable())
                return name + u':' + path;
        }
    }
    return std::nullopt;
}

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
    const auto finished = ExternalTools::run({ytDlpPath, {u"--help"_qs}, /*keepOutput=*/true});
    const bool answer = finished && finished->output.contains("--js-runtimes");
    std::lock_guard guard(lock);
    known.insert(key, answer);
    return answer;
}

} // namespace JSRuntime

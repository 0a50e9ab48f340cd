#include "settings/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString under(const QString &folder, const QString &relative) { return QDir(folder).filePath(relative); }

} // namespace

QString AppPaths::support()
{
    return under(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), u"Vandrel"_s);
}

QString AppPaths::bin() { return under(support(), u"bin"_s); }

QString AppPaths::ytDlp() { return under(bin(), u"yt-dlp-dir/yt-dlp_linux"_s); }

QString AppPaths::ffmpeg() { return under(bin(), u"ffmpeg"_s); }

QString AppPaths::temporaries() { return under(support(), u"tmp"_s); }

QString AppPaths::runGroups() { return under(support(), u"runs"_s); }

QString AppPaths::logFile() { return under(support(), u"log.txt"_s); }

QString AppPaths::defaultDownloads()
{
    return under(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), u"飛梭"_s);
}

void AppPaths::ensureDirectory(const QString &folder)
{
    // The support folder holds the lock, the log and the tools, its
    // temporaries the bodies of downloads and the cookie exports: only its
    // user enters them.
    const QString clean = QDir::cleanPath(folder);
    for (const QString &own : {support(), temporaries(), runGroups()}) {
        if (clean != own && !clean.startsWith(own + u'/'))
            continue;
        QDir().mkpath(QFileInfo(own).path());
        const QByteArray path = QFile::encodeName(own);
        ::mkdir(path.constData(), 0700);
        ::chmod(path.constData(), 0700);
    }
    QDir().mkpath(folder);
}

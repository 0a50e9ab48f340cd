/*
 * Builds the application's data, tool, log and download paths from Qt's standard locations. The
 * path functions only compute strings; ensureDirectory() is the one that creates folders.
 */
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

QString AppPaths::logFile() { return under(support(), u"log.txt"_s); }

QString AppPaths::defaultDownloads()
{
    return under(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), u"飛梭"_s);
}

void AppPaths::ensureDirectory(const QString &folder)
{
    // The support folder holds the lock, the log and the tools: only its user enters it.
    const QString own = support();
    const QString clean = QDir::cleanPath(folder);
    // Compared after cleaning, so ".." cannot disguise the real place, and with the "/" so that a
    // sibling whose name merely starts the same does not match.
    if (clean == own || clean.startsWith(own + u'/')) {
        // ::mkdir makes one level only, so the parent must exist first. The chmod also tightens a
        // folder that was already there.
        QDir().mkpath(QFileInfo(own).path());
        const QByteArray path = QFile::encodeName(own);
        ::mkdir(path.constData(), 0700);
        ::chmod(path.constData(), 0700);
    }
    QDir().mkpath(folder);
}

#include "settings/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString under(const QString &folder, const QString &relative)
{
    return QDir(folder).filePath(relative);
}

} // namespace

QString AppPaths::support()
{
    return under(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), u"Vandrel"_qs);
}

QString AppPaths::bin() { return under(support(), u"bin"_qs); }

QString AppPaths::ytDlp() { return under(bin(), u"yt-dlp-dir/yt-dlp_linux"_qs); }

QString AppPaths::ffmpeg() { return under(bin(), u"ffmpeg"_qs); }

QString AppPaths::logFile() { return under(support(), u"log.txt"_qs); }

QString AppPaths::defaultDownloads()
{
    return under(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), u"飛梭"_qs);
}

void AppPaths::ensureDirectory(const QString &folder)
{
    QDir().mkpath(folder);
}

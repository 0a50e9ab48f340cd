// The download and unpacking steps of one install; they run on the install's
// own thread and throw on failure.
#include "engine/ToolInstaller.h"

#include "BuildConfig.h"
#include "engine/ExecutableCheck.h"
#include "engine/ExternalTools.h"
#include "engine/ToolArchive.h"
#include "resolver/CurlSession.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"
#include "sites/ExtractFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace Qt::StringLiterals;

namespace fs = std::filesystem;

namespace {

// The archives are large: a minute of silence fails, the whole transfer may take up to a week.
constexpr int archiveSilenceSeconds = 60;
constexpr int archiveTransferSeconds = 7 * 24 * 3600;

QString temporary(const QString &prefix)
{
    AppPaths::ensureDirectory(AppPaths::temporaries());
    return QDir(AppPaths::temporaries())
        .filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

fs::path native(const QString &path) { return fs::path(QFile::encodeName(path).toStdString()); }

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create folder " + folder.toStdString());
}

void removeQuietly(const QString &path)
{
    std::error_code ignored;
    fs::remove_all(native(path), ignored);
}

// A rename, or a copy and delete when the two places are on different file systems.
void moveItem(const QString &from, const QString &to)
{
    std::error_code error;
    fs::rename(native(from), native(to), error);
    if (!error)
        return;
    if (error != std::errc::cross_device_link)
        throw fs::filesystem_error("cannot move", native(from), native(to), error);
    fs::copy(native(from), native(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(native(from));
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

void ToolInstaller::replace(const QString &newFile, const QString &place)
{
    const QFileInfo existingItem(place);
    if (existingItem.exists() || existingItem.isSymLink())
        fs::remove_all(native(place));
    moveItem(newFile, place);
}

QString ToolInstaller::download(const QString &address)
{
    const QString path = temporary(u"vr-dl-"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    bool written = true;
    CurlSession::Request request;
    request.url = address;
    request.headers.insert(u"User-Agent"_s, u"Vandrel/" VANDREL_VERSION ""_s);
    request.noDataSeconds = archiveSilenceSeconds;
    request.totalSeconds = archiveTransferSeconds;
    request.onData = [&](QByteArrayView chunk) {
        written = file.write(chunk.data(), chunk.size()) == chunk.size();
        return written;
    };
    CurlSession::Result result;
    try {
        result = CurlSession::perform(request);
    } catch (...) {
        file.remove();
        throw;
    }
    const QString writeError = file.errorString();
    file.close();
    if (!written) {
        file.remove();
        throw std::runtime_error(writeError.toStdString());
    }
    if (result.status != 200) {
        file.remove();
        throw ExtractFailure(Copy::toolsFailed);
    }
    return path;
}

// A downloaded archive is kept only when its SHA-256 is the expected one.
QString ToolInstaller::downloadChecked(const QString &address, const QString &sha256)
{
    const QString archive = download(address);
    if (sha256.isEmpty() || ToolArchive::sha256(archive) != sha256.toLower()) {
        QFile::remove(archive);
        throw ExtractFailure(Copy::toolsFailed);
    }
    return archive;
}

ToolInstaller::Obtained ToolInstaller::obtainYtDlp()
{
    const QString target = AppPaths::ytDlp();
    if (const auto found = existing(target))
        return {*found, versionLine(*found, ExternalTools::ytDlpVersionArguments)};

    const QUrl archiveURL(m_sources.ytDlpArchive);
    const QString sumsFile = download(archiveURL.resolved(QUrl(u"SHA2-256SUMS"_s)).toString());
    const QString sums = readText(sumsFile);
    QFile::remove(sumsFile);
    const auto digest = ToolArchive::publishedDigest(sums, archiveURL.fileName());
    if (!digest)
        throw ExtractFailure(Copy::toolsFailed);
    const QString archive = downloadChecked(m_sources.ytDlpArchive, *digest);

    const QString unpacked = temporary(u"vr-ytdlp-"_s);
    try {
        makeFolder(unpacked);
    } catch (...) {
        QFile::remove(archive);
        throw;
    }
    const bool ok = ToolArchive::unzip(archive, unpacked);
    QFile::remove(archive);
    // The release names the executable after its archive ("yt-dlp_linux.zip"
    // holds "yt-dlp_linux"); it runs under any name beside its "_internal" folder.
    const QString shipped = QFileInfo(archiveURL.fileName()).completeBaseName();
    if (ok && !shipped.isEmpty() && ExecutableCheck::isElf(QDir(unpacked).filePath(shipped))) {
        const QString folder = QFileInfo(target).path();
        removeQuietly(folder);
        makeFolder(QFileInfo(folder).path());
        moveItem(unpacked, folder);
        if (shipped != QFileInfo(target).fileName())
            replace(QDir(folder).filePath(shipped), target);
        QFile::remove(QDir(AppPaths::bin()).filePath(ExternalTools::ytDlpName));
        prepareExecutable(target);
        return {target, versionLine(target, ExternalTools::ytDlpVersionArguments)};
    }
    removeQuietly(unpacked);
    throw ExtractFailure(Copy::toolsFailed);
}

ToolInstaller::Obtained ToolInstaller::obtainFfmpeg()
{
    const QString target = AppPaths::ffmpeg();
    if (const auto found = existing(target))
        return {*found, versionLine(*found, ExternalTools::ffmpegVersionArguments)};

    const QString archive = downloadChecked(m_sources.ffmpegArchive, m_sources.ffmpegSha256);
    const QString unpacked = temporary(u"vr-ffmpeg-"_s);
    QFile out(QDir(unpacked).filePath(ExternalTools::ffmpegName));
    try {
        makeFolder(unpacked);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error(out.errorString().toStdString());
    } catch (...) {
        QFile::remove(archive);
        throw;
    }
    const bool ok = ToolArchive::gunzip(archive, out);
    out.close();
    QFile::remove(archive);
    if (ok && ExecutableCheck::isElf(out.fileName())) {
        replace(out.fileName(), target);
        removeQuietly(unpacked);
        prepareExecutable(target);
        return {target, versionLine(target, ExternalTools::ffmpegVersionArguments)};
    }
    removeQuietly(unpacked);
    throw ExtractFailure(Copy::toolsFailed);
}

#include "engine/H264Converter.h"

#include "engine/ChildProcess.h"
#include "engine/FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace H264Converter {

bool needsConversion(const QString &codec, const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    static const QStringList containers = {u"mp4"_qs, u"mkv"_qs, u"webm"_qs, u"mov"_qs};
    const QString ext = QFileInfo(file).suffix().toLower();
    if (!containers.contains(ext))
        return false;
    if (codec.isEmpty() || codec == u"none"_qs || codec == u"na"_qs)
        return ext != u"mp4"_qs;
    if (codec.startsWith(u"avc"_qs))
        return false;
    return !codec.contains(u"h264"_qs);
}

QString bitRate(int height)
{
    if (height > 1999)
        return u"45M"_qs;
    if (height >= 1300)
        return u"24M"_qs;
    if (height >= 1000)
        return u"12M"_qs;
    if (height >= 700)
        return u"7M"_qs;
    return u"4M"_qs;
}

QList<QStringList> encoderOptions(const QString &rate)
{
    return {
        {u"-c:v"_qs, u"h264_videotoolbox"_qs, u"-b:v"_qs, rate, u"-maxrate"_qs, rate, u"-profile:v"_qs, u"high"_qs,
         u"-allow_sw"_qs, u"1"_qs},
        {u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"veryfast"_qs, u"-crf"_qs, u"18"_qs, u"-profile:v"_qs,
         u"high"_qs},
    };
}

namespace {

// A converted file smaller than this is an encoder failure, not a video.
constexpr qint64 smallestEncode = 1000;

// One ffmpeg run to its end; false when it could not start, failed or was cancelled.
bool encode(const QString &ffmpeg, const QStringList &arguments, const CancelFlag &cancel)
{
    try {
        ChildProcess process({ffmpeg, arguments, std::nullopt, -1});
        bool asked = false;
        while (!process.waitForExit(300)) {
            if (!asked && cancel.isCancelled()) {
                process.terminate();
                asked = true;
            }
        }
        return process.reap() == 0;
    } catch (const std::exception &) {
        return false;
    }
}

qint64 sizeOf(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

} // namespace

std::optional<QString> convert(const QString &file, const QString &ffmpeg, int height, const CancelFlag &cancel)
{
    const QFileInfo source(file);
    const QDir folder = source.dir();
    const QString stem = source.completeBaseName();
    const QString temporary = folder.filePath(u'.' + stem + u".h264-tmp.mp4"_qs);
    const QString target = folder.filePath(stem + u".mp4"_qs);
    const QList<QStringList> encoders = encoderOptions(bitRate(height));

    if (cancel.isCancelled())
        return std::nullopt;
    for (qsizetype i = 0; i < encoders.size(); ++i) {
        QFile::remove(temporary);
        const QStringList arguments = QStringList{u"-hide_banner"_qs, u"-loglevel"_qs, u"error"_qs, u"-y"_qs,
                                                  u"-i"_qs,           file,           u"-map"_qs,  u"0:v:0"_qs,
                                                  u"-map"_qs,         u"0:a:0?"_qs}
                                      + encoders[i]
                                      + QStringList{u"-pix_fmt"_qs, u"yuv420p"_qs, u"-c:a"_qs, u"aac"_qs, u"-b:a"_qs,
                                                    u"192k"_qs, u"-movflags"_qs, u"+faststart"_qs, temporary};
        if (encode(ffmpeg, arguments, cancel) && sizeOf(temporary) > smallestEncode) {
            QFile::remove(file);
            QFile::remove(target);
            if (!FileSave::move(temporary, target))
                return target;
            // The source is gone: keep the converted data under a visible name.
            const QString kept = FileSave::uniqueURL(folder.path(), stem, u"mp4"_qs);
            if (!FileSave::move(temporary, kept))
                return kept;
            return std::nullopt;
        }
        if (i + 1 < encoders.size() && cancel.isCancelled()) {
            QFile::remove(temporary);
            return std::nullopt;
        }
    }
    QFile::remove(temporary);
    return std::nullopt;
}

} // namespace H264Converter

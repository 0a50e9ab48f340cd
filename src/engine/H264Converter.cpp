#include "engine/H264Converter.h"

#include "engine/ChildProcess.h"
#include "engine/FileSave.h"
#include "engine/ToolEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace H264Converter {

bool needsConversion(const QString &codec, const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    static const QStringList containers = {u"mp4"_s, u"mkv"_s, u"webm"_s, u"mov"_s};
    const QString ext = QFileInfo(file).suffix().toLower();
    if (!containers.contains(ext))
        return false;
    if (codec.isEmpty() || codec == u"none"_s || codec == u"na"_s)
        return ext != u"mp4"_s;
    if (codec.startsWith(u"avc"_s))
        return false;
    return !codec.contains(u"h264"_s);
}

QString bitRate(int height)
{
    if (height > 1999)
        return u"45M"_s;
    if (height >= 1300)
        return u"24M"_s;
    if (height >= 1000)
        return u"12M"_s;
    if (height >= 700)
        return u"7M"_s;
    return u"4M"_s;
}

QList<QStringList> encoderOptions(const QString &rate)
{
    return {
        {u"-c:v"_s, u"h264_videotoolbox"_s, u"-b:v"_s, rate, u"-maxrate"_s, rate, u"-profile:v"_s, u"high"_s,
         u"-allow_sw"_s, u"1"_s},
        {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s, u"18"_s, u"-profile:v"_s, u"high"_s},
    };
}

namespace {

// A converted file smaller than this is an encoder failure, not a video.
constexpr qint64 smallestEncode = 1000;

// One ffmpeg run to its end; false when it could not start, failed or was cancelled.
bool encode(const QString &ffmpeg, const QStringList &arguments, const CancelFlag &cancel)
{
    try {
        ChildProcess process({ffmpeg, arguments, ToolEnvironment::withoutProxies(), -1});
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
    const QString temporary = folder.filePath(u'.' + stem + u".h264-tmp.mp4"_s);
    const QString target = folder.filePath(stem + u".mp4"_s);
    const QList<QStringList> encoders = encoderOptions(bitRate(height));

    if (cancel.isCancelled())
        return std::nullopt;
    for (qsizetype i = 0; i < encoders.size(); ++i) {
        QFile::remove(temporary);
        const QStringList arguments = QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s,
                                                  u"-i"_s,           file,           u"-map"_s,  u"0:v:0"_s,
                                                  u"-map"_s,         u"0:a:0?"_s}
            + encoders[i] + QStringList{u"-pix_fmt"_s, u"yuv420p"_s,   u"-c:a"_s,       u"aac"_s, u"-b:a"_s,
                                        u"192k"_s,     u"-movflags"_s, u"+faststart"_s, temporary};
        if (encode(ffmpeg, arguments, cancel) && sizeOf(temporary) > smallestEncode) {
            QFile::remove(file);
            QFile::remove(target);
            if (!FileSave::move(temporary, target))
                return target;
            // The source is gone: keep the converted data under a visible name.
            const QString kept = FileSave::uniqueURL(folder.path(), stem, u"mp4"_s);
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

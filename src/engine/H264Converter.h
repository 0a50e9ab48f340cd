#pragma once

#include "engine/CancelFlag.h"

#include <QString>
#include <QStringList>

#include <optional>

// Whether a file yt-dlp produced must be re-encoded to play everywhere, and the
// ffmpeg re-encode to H.264 video with AAC audio in MP4. Stateless; blocking,
// so never called on the GUI thread.
namespace H264Converter {

// Codec as yt-dlp reports it, lower-cased by the caller (may be empty).
bool needsConversion(const QString &codec, const QString &file);

// The video bit rate for a height in pixels (0 when not reported).
QString bitRate(int height);

// The encoder options in the order they are tried: the hardware encoder
// (absent on Linux, so ffmpeg refuses it), then libx264.
QList<QStringList> encoderOptions(const QString &rate);

// The converted file's path (stem + ".mp4" beside the source, which is then
// gone), or none when the source is to be used unchanged. Never throws.
// When the converted file cannot take the target's name it stays under
// "stem (2).mp4" or the next free such name, and that path is answered.
std::optional<QString> convert(const QString &file, const QString &ffmpeg, int height, const CancelFlag &cancel);

} // namespace H264Converter

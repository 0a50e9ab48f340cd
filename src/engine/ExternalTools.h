#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

// yt-dlp and ffmpeg are not part of the system: they run as child processes at
// explicit paths with explicit argument lists (never through a shell) and are
// waited for on the thread that started them. These are the names and probes
// shared by the parts that start them.
namespace ExternalTools {

// File names of copies found in the system folders.
inline const QString ytDlpName = u"yt-dlp"_s;
inline const QString ffmpegName = u"ffmpeg"_s;

// Each prints its version as the first line of standard output.
inline const QStringList ytDlpVersionArguments = {u"--version"_s};
inline const QStringList ffmpegVersionArguments = {u"-version"_s};

// Where copies the system did not install are looked for, in order:
// /usr/local/bin, /usr/bin, ~/.local/bin.
QStringList systemFolders();

struct Launch
{
    QString program;
    QStringList arguments;
    // Collect standard output; otherwise it is discarded like standard error.
    bool keepOutput = false;
};

struct Finished
{
    // Non-zero also when the child was killed by a signal.
    int exitStatus = 0;
    QByteArray output;
};

// Starts the program (standard input empty, standard error discarded) and
// blocks the calling thread until it exits; nothing when it cannot be started.
// Usable on any thread, with or without an event loop.
std::optional<Finished> run(const Launch &launch);

} // namespace ExternalTools

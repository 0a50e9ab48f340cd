#pragma once

#include <QString>

#include <optional>

// What a yt-dlp run reports while it works.
struct YtEvent
{
    enum class Kind
    {
        progress,  // fraction (0 to 0.97 overall) and speed in bytes per second (0 when unknown)
        title,     // text: the title yt-dlp printed
        thumbnail, // text: a thumbnail address beginning with "http"
        merging,   // streams are merged or remuxed, or the H.264 conversion starts
    };
    Kind kind = Kind::progress;
    double fraction = 0;
    double speed = 0;
    QString text;

    static YtEvent progress(double fraction, double speed) { return {Kind::progress, fraction, speed, {}}; }
    static YtEvent title(const QString &text) { return {Kind::title, 0, 0, text}; }
    static YtEvent thumbnail(const QString &text) { return {Kind::thumbnail, 0, 0, text}; }
    static YtEvent merging() { return {Kind::merging, 0, 0, {}}; }

    friend bool operator==(const YtEvent &, const YtEvent &) = default;
};

// The result of a successful run.
struct YtOutcome
{
    QString file;                     // the final file in the download folder
    std::optional<QString> title;     // the last title yt-dlp printed, unfiltered
    std::optional<QString> thumbnail; // the last accepted thumbnail address
};

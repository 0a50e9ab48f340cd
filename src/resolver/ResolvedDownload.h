#pragma once

#include "resolver/HeaderMap.h"
#include "sites/Site.h"

#include <QString>
#include <QStringList>

#include <optional>

// One job the download engine can carry out: fetch one of the direct file
// addresses, or hand an address to yt-dlp. A plain value, any thread; built
// with designated initializers, so every field given is named (each field has
// an initializer of its own, so one left out is plainly its default).
struct ResolvedDownload
{
    QString title{}; // empty when resolution found none
    Site site = Site::generic;
    MediaKind kind = MediaKind::video;
    QStringList fileCandidates{}; // the same media, best first
    HeaderMap headers{};          // sent with this job's requests
    std::optional<QString> ytDlpURL{};
    std::optional<QString> filenameHint{}; // preferred file-name stem
    bool allowsRangeRetry = false;         // direct requests may carry "Range: bytes=0-"
    bool preferYtDlp = false;              // try yt-dlp before the direct candidates
    QStringList ytDlpFallbacks{};          // further yt-dlp addresses, in order

    friend bool operator==(const ResolvedDownload &, const ResolvedDownload &) = default;
};

#pragma once

#include "sites/Site.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Request headers by name; the order they were set in does not count.
using HeaderMap = QMap<QString, QString>;

// One job the download engine can carry out: fetch one of the direct file
// addresses, or hand an address to yt-dlp. A plain value, any thread.
struct ResolvedDownload
{
    QString title; // empty when resolution found none
    Site site = Site::generic;
    MediaKind kind = MediaKind::video;
    QStringList fileCandidates; // the same media, best first
    HeaderMap headers; // sent with this job's requests
    std::optional<QString> ytDlpURL;
    std::optional<QString> filenameHint; // preferred file-name stem
    bool allowsRangeRetry = false; // direct requests may carry "Range: bytes=0-"
    bool preferYtDlp = false; // try yt-dlp before the direct candidates
    QStringList ytDlpFallbacks; // further yt-dlp addresses, in order

    ResolvedDownload() = default;
    ResolvedDownload(QString title, Site site, MediaKind kind, QStringList fileCandidates, HeaderMap headers,
                     std::optional<QString> ytDlpURL, std::optional<QString> filenameHint, bool allowsRangeRetry,
                     bool preferYtDlp = false, QStringList ytDlpFallbacks = {})
        : title(std::move(title)), site(site), kind(kind), fileCandidates(std::move(fileCandidates)),
          headers(std::move(headers)), ytDlpURL(std::move(ytDlpURL)), filenameHint(std::move(filenameHint)),
          allowsRangeRetry(allowsRangeRetry), preferYtDlp(preferYtDlp), ytDlpFallbacks(std::move(ytDlpFallbacks))
    {
    }

    friend bool operator==(const ResolvedDownload &, const ResolvedDownload &) = default;
};

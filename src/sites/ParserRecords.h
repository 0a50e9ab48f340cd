#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The values the TVCF and Xinpianchang parsers hand to the resolver.

// One parsed TVCF page.
struct TvcfPage
{
    std::optional<QString> title;
    QStringList streams;              // best quality first
    std::optional<QString> mediaType; // one digit; "2" marks a print piece
    std::optional<QString> imageURL;  // the print image
    std::optional<QString> youtubeID;
    bool isPrint = false;

    friend bool operator==(const TvcfPage &, const TvcfPage &) = default;
};

// What the Xinpianchang media API needs from a video page.
struct XpcMeta
{
    QString vid; // never empty
    QString appKey;
    std::optional<QString> title;
    std::optional<QString> token;
    std::optional<QString> expiredAt; // as the page writes it

    friend bool operator==(const XpcMeta &, const XpcMeta &) = default;
};

// One directly downloadable file of the media API's answer.
struct DirectFile
{
    qint64 height = 0; // 0 when the answer gives none
    QString url;

    friend bool operator==(const DirectFile &, const DirectFile &) = default;
};

// The media API's answer.
struct XpcMedia
{
    QString title;
    QList<DirectFile> progressive; // tallest first
    std::optional<QString> hls;

    friend bool operator==(const XpcMedia &, const XpcMedia &) = default;
};

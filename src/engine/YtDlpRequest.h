#pragma once

#include "resolver/ResolvedDownload.h"
#include "settings/CookieBrowser.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

using namespace Qt::StringLiterals;

// One yt-dlp job and its command line. A plain value, any thread.
struct YtDlpRequest
{
    QString url;         // the address handed to yt-dlp, always the last argument
    QString destination; // the download folder
    QString ytDlpPath;
    std::optional<QString> ffmpegPath;
    std::optional<QString> binDirectory; // put first on the child's PATH
    CookieBrowser cookies = CookieBrowser::none;
    HeaderMap headers;
    std::optional<QString> jsRuntime;     // "name:path"
    std::optional<QString> fallbackTitle; // used when yt-dlp's own title is missing or generic
    // The hidden folder inside the destination where this run's files are made.
    QString stagingName = u".vrl-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    // Names that say nothing about the media (manifest and player file names).
    static const QSet<QString> &genericTitles();
    // True for none, blank (spaces and tabs), a generic name in any case, or
    // one beginning with "chunklist".
    static bool isGenericTitle(const std::optional<QString> &title);

    QString stagingPath() const;
    QStringList arguments() const;
    // The "-o" value.
    QString outputTemplate() const;
};

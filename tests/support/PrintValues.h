/*
 * Provides PrintTo() overloads that GoogleTest calls when an assertion fails, so QString and
 * ResolvedDownload values appear as text instead of raw bytes.
 */
#pragma once

// Readable failure messages for the system's values in gtest assertions.
#include "resolver/ResolvedDownload.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;

// Inline, because several test files may include this definition and be linked into one program.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const ResolvedDownload &d, std::ostream *os)
{
    // Present values are quoted and a missing one is not, so an empty string or the text "none"
    // cannot pass for a missing value.
    const auto opt = [](const std::optional<QString> &v) {
        return v ? '"' + v->toStdString() + '"' : std::string("none");
    };
    *os << "{title \"" << d.title.toStdString() << "\", site " << rawValue(d.site).toStdString() << ", kind "
        << rawValue(d.kind).toStdString() << ", files [" << d.fileCandidates.join(u", "_s).toStdString()
        << "], headers {";
    for (auto it = d.headers.cbegin(); it != d.headers.cend(); ++it)
        *os << it.key().toStdString() << ": " << it.value().toStdString() << "; ";
    *os << "}, ytDlp " << opt(d.ytDlpURL) << ", hint " << opt(d.filenameHint) << ", range " << d.allowsRangeRetry
        << ", prefer " << d.preferYtDlp << ", fallbacks [" << d.ytDlpFallbacks.join(u", "_s).toStdString() << "]}";
}

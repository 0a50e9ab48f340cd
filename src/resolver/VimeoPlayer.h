#pragma once

#include "resolver/ResolvedDownload.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Reads Vimeo's embeddable player page for the HLS playlists of a video, so
// yt-dlp can start from them instead of Vimeo's own page. Fetches go out as a
// desktop Safari of their own (falling back to the curl program when that
// brings no usable page) and block the calling background thread. Nothing
// here fails: every problem answers none.
namespace VimeoPlayer {

struct Info
{
    QString title;       // empty when the configuration has none
    QStringList streams; // one per delivery network, the default first; never empty
    QString playerURL;

    friend bool operator==(const Info &, const Info &) = default;
};

// A status code and the body decoded with invalid UTF-8 replaced.
using Page = std::pair<int, QString>;

inline constexpr char safariUserAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 "
    "Safari/605.1.15";

// The six navigation headers sent with every player and video page request.
const HeaderMap &browserHeaders();

std::optional<Info> resolve(const QString &address);

// The video id and, for a private link, its hash.
std::optional<std::pair<QString, std::optional<QString>>> target(const QString &address);

std::optional<Info> player(const QString &id, const std::optional<QString> &hash);

std::optional<Page> fetchSession(const QString &address, const QString &referer);

// Runs /usr/bin/curl once per hop: https only, each hop's address public
// and the connection pinned to a public address of its name; its exit
// status is ignored, the "-w" trailer gives the status and the next hop.
std::optional<Page> fetchCurl(const QString &address, const QString &referer);

// The curl program's arguments for one hop, in order, its connection pinned to `pinned`.
QStringList curlArguments(const QString &address, const QString &referer, const QString &pinned);

std::optional<Info> parse(const QString &text, const QString &playerURL);

} // namespace VimeoPlayer

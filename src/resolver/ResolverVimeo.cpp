// A Vimeo link goes to yt-dlp, starting from the player's HLS playlists when
// the player page can be read. Never fails.
#include "resolver/Resolver.h"
#include "resolver/SiteRoots.h"
#include "resolver/VimeoPlayer.h"

using namespace Qt::StringLiterals;

ResolvedDownload Resolver::vimeo(const QString &url) const
{
    ResolvedDownload job = video(url, Site::vimeo);
    const std::optional<VimeoPlayer::Info> info = VimeoPlayer::resolve(url);
    if (!info || info->streams.isEmpty())
        return job;
    job.ytDlpURL = info->streams.first();
    job.headers = {{u"Referer"_s, SiteRoots::vimeo()}};
    if (!info->title.isEmpty()) {
        job.title = info->title;
        job.filenameHint = info->title;
    }
    job.ytDlpFallbacks = info->streams.mid(1, 2) + QStringList{info->playerURL, url} + job.ytDlpFallbacks;
    return job;
}

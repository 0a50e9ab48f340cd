#pragma once

#include <QString>

// The site host table: every host a site rule, pattern or request address
// names is read from here by its role, so detection, patterns and canonical
// addresses always agree. All names are lowercase.
namespace Hosts {

// YouTube
inline constexpr char youtubeShort[] = "youtu.be";
inline constexpr char youtubeMain[] = "youtube.com";
inline constexpr char youtubeEmbed[] = "youtube-nocookie.com";
inline constexpr char youtubeWww[] = "www.youtube.com";
inline constexpr char youtubeImage[] = "i.ytimg.com";
inline constexpr char youtubeImg[] = "img.youtube.com";
inline constexpr char youtubeImageDomain[] = "ytimg.com";

// X
inline constexpr char xMain[] = "x.com";
inline constexpr char xAlternate[] = "twitter.com";
inline constexpr char xMedia[] = "pbs.twimg.com";
inline constexpr char xPostEmbed[] = "cdn.syndication.twimg.com";
inline constexpr char xEmbedPlatform[] = "platform.twitter.com";
inline constexpr char xLinkShortener[] = "t.co";

// Instagram
inline constexpr char instagramMain[] = "instagram.com";
inline constexpr char instagramWww[] = "www.instagram.com";
inline constexpr char instagramCDN[] = "cdninstagram.com";

// Vimeo
inline constexpr char vimeoMain[] = "vimeo.com";
inline constexpr char vimeoPlayer[] = "player.vimeo.com";
inline constexpr char vimeoImage[] = "i.vimeocdn.com";

// Xinpianchang
inline constexpr char xpcMain[] = "xinpianchang.com";
inline constexpr char xpcWww[] = "www.xinpianchang.com";
inline constexpr char xpcMediaAPI[] = "mod-api.xinpianchang.com";

// TVCF
inline constexpr char tvcfMain[] = "tvcf.co.kr";
inline constexpr char tvcfMedia[] = "image.tvcf.co.kr";
inline constexpr char tvcfStreaming[] = "stream.tvcf.co.kr";

// Pinterest
inline constexpr char pinterestShort[] = "pin.it";
inline constexpr char pinterestLabel[] = "pinterest";
inline constexpr char pinterestWww[] = "www.pinterest.com";
inline constexpr char pinterestImage[] = "i.pinimg.com";
inline constexpr char pinterestImageDomain[] = "pinimg.com";

// Threads
inline constexpr char threadsMain[] = "threads.com";
inline constexpr char threadsAlternate[] = "threads.net";

// Facebook
inline constexpr char facebookMain[] = "facebook.com";
inline constexpr char facebookShortVideo[] = "fb.watch";
inline constexpr char facebookShort[] = "fb.com";
inline constexpr char facebookWww[] = "www.facebook.com";
inline constexpr char facebookCDN[] = "fbcdn.net";

// Other video sites (link classification only)
inline constexpr char tiktokMain[] = "tiktok.com";
inline constexpr char bilibiliMain[] = "bilibili.com";
inline constexpr char bilibiliShort[] = "b23.tv";
inline constexpr char dailymotionMain[] = "dailymotion.com";
inline constexpr char dailymotionShort[] = "dai.ly";
inline constexpr char twitchMain[] = "twitch.tv";
inline constexpr char streamableMain[] = "streamable.com";
inline constexpr char niconicoMain[] = "nicovideo.jp";

// Image servers of other services (image upgrading only)
inline constexpr char wikimedia[] = "wikimedia.org";
inline constexpr char googleUserContent[] = "googleusercontent.com";

// The host as a pattern that matches it literally.
QString pattern(const char *host);

// host equals name, or ends with "." + name.
bool domainMatch(const QString &host, const char *name);

// host ends with name, with no dot boundary required.
bool endsWith(const QString &host, const char *name);

} // namespace Hosts

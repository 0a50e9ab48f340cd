#pragma once

#include "sites/Hosts.h"

#include <QString>

using namespace Qt::StringLiterals;

// The root addresses the resolver sends as "Referer" (and, for Xinpianchang
// and TVCF, without the final "/" as "Origin"), built from the host table.
namespace SiteRoots {

inline QString root(const char *host) { return u"https://"_s + QString::fromLatin1(host) + u'/'; }
inline QString origin(const char *host) { return u"https://"_s + QString::fromLatin1(host); }

inline QString instagram() { return root(Hosts::instagramWww); }
inline QString threads() { return u"https://www."_s + QString::fromLatin1(Hosts::threadsMain) + u'/'; }
inline QString x() { return root(Hosts::xMain); }
inline QString xPostEmbed() { return root(Hosts::xEmbedPlatform); }
inline QString pinterest() { return root(Hosts::pinterestWww); }
inline QString facebook() { return root(Hosts::facebookWww); }
inline QString xpc() { return root(Hosts::xpcWww); }
inline QString xpcOrigin() { return origin(Hosts::xpcWww); }
inline QString tvcf() { return root(Hosts::tvcfMain); }
inline QString tvcfOrigin() { return origin(Hosts::tvcfMain); }
inline QString vimeo() { return root(Hosts::vimeoMain); }

} // namespace SiteRoots

#include "sites/BrowserHeaders.h"

using namespace Qt::StringLiterals;

QMap<QString, QString> SiteLogic::navHeaders(const std::optional<QString> &referer,
                                             const std::optional<QString> &cookie)
{
    QMap<QString, QString> headers{
        {u"User-Agent"_s, QString::fromLatin1(userAgent)},
        {u"Accept"_s, u"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"_s},
        {u"Accept-Language"_s, u"zh-TW,zh;q=0.9,en;q=0.8"_s},
        {u"Upgrade-Insecure-Requests"_s, u"1"_s},
        {u"Sec-Fetch-Dest"_s, u"document"_s},
        {u"Sec-Fetch-Mode"_s, u"navigate"_s},
        {u"Sec-Fetch-Site"_s, u"none"_s},
        {u"Sec-Fetch-User"_s, u"?1"_s},
    };
    if (referer)
        headers.insert(u"Referer"_s, *referer);
    if (cookie && !cookie->isEmpty())
        headers.insert(u"Cookie"_s, *cookie);
    return headers;
}

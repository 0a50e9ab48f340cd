#include "sites/BrowserHeaders.h"

QMap<QString, QString> SiteLogic::navHeaders(const std::optional<QString> &referer, const std::optional<QString> &cookie)
{
    QMap<QString, QString> headers{
        {u"User-Agent"_qs, QString::fromLatin1(userAgent)},
        {u"Accept"_qs, u"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"_qs},
        {u"Accept-Language"_qs, u"zh-TW,zh;q=0.9,en;q=0.8"_qs},
        {u"Upgrade-Insecure-Requests"_qs, u"1"_qs},
        {u"Sec-Fetch-Dest"_qs, u"document"_qs},
        {u"Sec-Fetch-Mode"_qs, u"navigate"_qs},
        {u"Sec-Fetch-Site"_qs, u"none"_qs},
        {u"Sec-Fetch-User"_qs, u"?1"_qs},
    };
    if (referer)
        headers.insert(u"Referer"_qs, *referer);
    if (cookie && !cookie->isEmpty())
        headers.insert(u"Cookie"_qs, *cookie);
    return headers;
}

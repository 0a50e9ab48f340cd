#include "sites/CookieFile.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A control character would break the header line the value is sent in.
bool fitsHeader(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString stripDots(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u'.')
        ++begin;
    while (end > begin && text.at(end - 1) == u'.')
        --end;
    return text.sliced(begin, end - begin).toString();
}

// A cookie's path covers the request's when it is the same or a parent folder of it.
bool pathMatches(QStringView cookiePath, QStringView requestPath)
{
    if (cookiePath.isEmpty())
        cookiePath = u"/";
    if (requestPath == cookiePath)
        return true;
    return requestPath.startsWith(cookiePath)
        && (cookiePath.endsWith(u'/') || requestPath.at(cookiePath.size()) == u'/');
}

// A session cookie has no expiry (written as 0 or nothing); one that cannot be read is left out.
bool unexpired(QStringView expiry, qint64 now)
{
    if (expiry.isEmpty())
        return true;
    bool ok = false;
    const qint64 at = expiry.toLongLong(&ok);
    return ok && (at == 0 || at > now);
}

} // namespace

std::optional<QString> SiteLogic::netscapeCookieHeader(const QString &text, const QString &domain,
                                                       const CookieRequest &request)
{
    const QString requestPath = request.path.isEmpty() ? u"/"_s : request.path;
    const QString wanted = domain.toLower();
    const QString subdomainSuffix = u'.' + wanted;
    QStringList pairs;
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"#HttpOnly_"))
            line = line.sliced(10);
        // Files written on other systems end their lines with CR LF.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fields = line.split(u'\t');
        if (fields.size() < 7)
            continue;
        const QString cookieDomain = stripDots(fields[0]).toLower();
        if (cookieDomain != wanted && !cookieDomain.endsWith(subdomainSuffix))
            continue;
        if (!fitsHeader(fields[5]) || !fitsHeader(fields[6]))
            continue;
        if (fields[3].compare(u"TRUE", Qt::CaseInsensitive) == 0 && !request.https)
            continue;
        if (!pathMatches(fields[2], requestPath) || !unexpired(fields[4].trimmed(), request.now))
            continue;
        pairs.append(fields[5].toString() + u'=' + fields[6].toString());
    }
    if (pairs.isEmpty())
        return std::nullopt;
    return pairs.join(u"; "_s);
}

// The image rules that rebuild an address from its components: Wikimedia,
// Facebook and Instagram, Vimeo, object storage and width-by-height suffixes.
#include "sites/Hosts.h"
#include "sites/ImageUpgrade.h"
#include "sites/ImageUrlParts.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QRegularExpression>

#include <algorithm>

using namespace ImageUrlParts;

namespace {

void append(QStringList &out, const QUrl &url)
{
    if (const auto text = assemble(url))
        out.append(*text);
}

// Removes every size token such as "_s640x640" or "_p1080x1080" from an stp value.
QString withoutSizeTokens(const QString &value)
{
    static const QString pattern = u"_[sp]\\d+x\\d+"_qs;
    QString out = value;
    out.remove(QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption));
    return out;
}

} // namespace

QStringList SiteLogic::wikiCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url || !Hosts::endsWith(lowerHost(*url), Hosts::wikimedia))
        return {};
    QString path = decodedPath(*url);
    if (!path.contains(u"/thumb/"_qs))
        return {};
    path.replace(u"/thumb/"_qs, u"/"_qs);
    QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    // The last piece is the thumbnail's own file name, e.g. 320px-Cat.jpg.
    if (pieces.size() >= 2)
        pieces.removeLast();
    QUrl full = withPath(*url, u'/' + pieces.join(u'/'));
    full.setQuery(QString());
    QStringList out;
    append(out, full);
    return out;
}

QStringList SiteLogic::metaCDNCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url)
        return {};
    const QString host = lowerHost(*url);
    if (!Hosts::endsWith(host, Hosts::facebookCDN) && !Hosts::endsWith(host, Hosts::instagramCDN)
        && !Hosts::endsWith(host, Hosts::facebookMain))
        return {};
    QStringList out;
    if (const auto m = RE::first(u"^(.*?_)[stnbpq]\\.(jpg|jpeg|png|webp)$"_qs, decodedPath(*url)))
        append(out, withPath(*url, m->at(1) + u"o."_qs + m->at(2)));

    const QStringList pieces = queryPieces(*url);
    const bool hasStp = std::any_of(pieces.begin(), pieces.end(),
                                    [](const QString &p) { return pieceName(p) == u"stp"_qs; });
    if (hasStp) {
        append(out, withoutItems(*url, [](const QString &name) { return name == u"stp"_qs; }));
        QStringList cleaned;
        for (const QString &piece : pieces) {
            if (pieceName(piece) != u"stp"_qs) {
                cleaned.append(piece);
                continue;
            }
            const QString value = pieceValue(piece).value_or(QString());
            const QString stripped = withoutSizeTokens(value);
            const qsizetype eq = piece.indexOf(u'=');
            const QString rawName = piece.left(eq);
            // Keep the value as written unless a token actually went.
            const QString rawValue = stripped == value && eq >= 0
                ? piece.mid(eq + 1)
                : QString::fromLatin1(QUrl::toPercentEncoding(stripped, "!$'()*+,;:@/?"));
            cleaned.append(rawName + u'=' + rawValue);
        }
        append(out, withPieces(*url, cleaned));
    }
    return out;
}

QStringList SiteLogic::vimeoThumbCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url || lowerHost(*url) != QLatin1String(Hosts::vimeoImage))
        return {};
    const QUrl bare = withoutItems(
        *url, [](const QString &name) { return name == u"mw"_qs || name == u"mh"_qs || name == u"q"_qs; });
    const auto m = RE::first(u"^(.*?)(?:_\\d{2,4}(?:x\\d{2,4})?)?(\\.\\w+)?$"_qs, decodedPath(bare));
    if (!m)
        return {};
    QStringList out;
    for (const char *size : {"_1920x1080", "_1280x720", "_960x540"})
        append(out, withPath(bare, m->at(1) + QLatin1String(size) + m->at(2)));
    append(out, bare);
    return out;
}

QStringList SiteLogic::ossCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url)
        return {};
    QStringList out;
    const QString path = decodedPath(*url);
    if (const qsizetype at = path.indexOf(u'@'); at >= 0)
        append(out, withPath(*url, path.left(at)));
    const QStringList pieces = queryPieces(*url);
    const auto isProcess = [](const QString &name) { return name.toLower() == u"x-oss-process"_qs; };
    if (std::any_of(pieces.begin(), pieces.end(), [&](const QString &p) { return isProcess(pieceName(p)); }))
        append(out, withoutItems(*url, isProcess));
    return out;
}

QStringList SiteLogic::stripWxHSuffix(const QString &address)
{
    const auto url = parseURL(address);
    if (!url)
        return {};
    const auto m = RE::first(u"^(.*?)_\\d{2,4}x\\d{2,4}(\\.[A-Za-z0-9]{3,5})$"_qs, decodedPath(*url));
    if (!m)
        return {};
    // The X and Pinterest rules know the real full-size names on their servers.
    const QString host = lowerHost(*url);
    if (host == QLatin1String(Hosts::xMedia) || Hosts::endsWith(host, Hosts::pinterestImageDomain))
        return {};
    QStringList out;
    append(out, withPath(*url, m->at(1) + m->at(2)));
    return out;
}

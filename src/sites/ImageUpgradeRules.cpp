// The image rules that rebuild an address from its components: Wikimedia,
// Facebook and Instagram, Vimeo, object storage and width-by-height suffixes.
#include "sites/Hosts.h"
#include "sites/ImageRules.h"
#include "sites/ImageUrlParts.h"

#include <algorithm>

using namespace ImageUrlParts;
using ImageRules::Subject;

namespace {

void append(QStringList &out, const QUrl &url)
{
    if (const auto text = assemble(url))
        out.append(*text);
}

} // namespace

QStringList ImageRules::wiki(const Subject &s, PatternScope &)
{
    if (!Hosts::endsWith(s.host, Hosts::wikimedia))
        return {};
    QString path = s.path;
    if (!path.contains(u"/thumb/"_qs))
        return {};
    path.replace(u"/thumb/"_qs, u"/"_qs);
    QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    // The last piece is the thumbnail's own file name, e.g. 320px-Cat.jpg.
    if (pieces.size() >= 2)
        pieces.removeLast();
    QUrl full = withPath(s.url, u'/' + pieces.join(u'/'));
    full.setQuery(QString());
    QStringList out;
    append(out, full);
    return out;
}

QStringList ImageRules::metaCDN(const Subject &s, PatternScope &patterns)
{
    if (!Hosts::endsWith(s.host, Hosts::facebookCDN) && !Hosts::endsWith(s.host, Hosts::instagramCDN)
        && !Hosts::endsWith(s.host, Hosts::facebookMain))
        return {};
    QStringList out;
    if (const auto m = patterns.first(u"^(.*?_)[stnbpq]\\.(jpg|jpeg|png|webp)$"_qs, s.path))
        append(out, withPath(s.url, m->at(1) + u"o."_qs + m->at(2)));

    const QStringList pieces = queryPieces(s.url);
    const bool hasStp = std::any_of(pieces.begin(), pieces.end(),
                                    [](const QString &p) { return pieceName(p) == u"stp"_qs; });
    if (hasStp) {
        append(out, withoutItems(s.url, [](const QString &name) { return name == u"stp"_qs; }));
        QStringList cleaned;
        for (const QString &piece : pieces) {
            if (pieceName(piece) != u"stp"_qs) {
                cleaned.append(piece);
                continue;
            }
            const QString value = pieceValue(piece).value_or(QString());
            // Size tokens such as "_s640x640" or "_p1080x1080".
            const QString stripped = patterns.removeAll(u"_[sp]\\d+x\\d+"_qs, value);
            const qsizetype eq = piece.indexOf(u'=');
            const QString rawName = piece.left(eq);
            // Keep the value as written unless a token actually went.
            const QString rawValue = stripped == value && eq >= 0
                ? piece.mid(eq + 1)
                : QString::fromLatin1(QUrl::toPercentEncoding(stripped, "!$'()*+,;:@/?"));
            cleaned.append(rawName + u'=' + rawValue);
        }
        append(out, withPieces(s.url, cleaned));
    }
    return out;
}

QStringList ImageRules::vimeoThumb(const Subject &s, PatternScope &patterns)
{
    if (s.host != QLatin1String(Hosts::vimeoImage))
        return {};
    const QUrl bare = withoutItems(
        s.url, [](const QString &name) { return name == u"mw"_qs || name == u"mh"_qs || name == u"q"_qs; });
    const auto m = patterns.first(u"^(.*?)(?:_\\d{2,4}(?:x\\d{2,4})?)?(\\.\\w+)?$"_qs, decodedPath(bare));
    if (!m)
        return {};
    QStringList out;
    for (const char *size : {"_1920x1080", "_1280x720", "_960x540"})
        append(out, withPath(bare, m->at(1) + QLatin1String(size) + m->at(2)));
    append(out, bare);
    return out;
}

QStringList ImageRules::oss(const Subject &s, PatternScope &)
{
    QStringList out;
    if (const qsizetype at = s.path.indexOf(u'@'); at >= 0)
        append(out, withPath(s.url, s.path.left(at)));
    const QStringList pieces = queryPieces(s.url);
    const auto isProcess = [](const QString &name) { return name.toLower() == u"x-oss-process"_qs; };
    if (std::any_of(pieces.begin(), pieces.end(), [&](const QString &p) { return isProcess(pieceName(p)); }))
        append(out, withoutItems(s.url, isProcess));
    return out;
}

QStringList ImageRules::wxhSuffix(const Subject &s, PatternScope &patterns)
{
    // The X and Pinterest rules know the real full-size names on their servers.
    if (s.host == QLatin1String(Hosts::xMedia) || Hosts::endsWith(s.host, Hosts::pinterestImageDomain))
        return {};
    const auto m = patterns.first(u"^(.*?)_\\d{2,4}x\\d{2,4}(\\.[A-Za-z0-9]{3,5})$"_qs, s.path);
    if (!m)
        return {};
    QStringList out;
    append(out, withPath(s.url, m->at(1) + m->at(2)));
    return out;
}

// The image rules that rebuild an address from its components: Wikimedia,
// Facebook and Instagram, Vimeo, object storage and width-by-height suffixes.
#include "sites/Hosts.h"
#include "sites/ImageRules.h"
#include "sites/ImageUrlParts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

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
    if (!path.contains(u"/thumb/"_s))
        return {};
    path.replace(u"/thumb/"_s, u"/"_s);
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
    if (const auto m = patterns.first(u"^(.*?_)[stnbpq]\\.(jpg|jpeg|png|webp)$"_s, s.path))
        append(out, withPath(s.url, m->at(1) + u"o."_s + m->at(2)));

    const QStringList pieces = queryPieces(s.url);
    const bool hasStp = std::any_of(pieces.begin(), pieces.end(),
                                    [](const QString &p) { return pieceName(p) == u"stp"_s; });
    if (hasStp) {
        append(out, withoutItems(s.url, [](const QString &name) { return name == u"stp"_s; }));
        QStringList cleaned;
        for (const QString &piece : pieces) {
            if (pieceName(piece) != u"stp"_s) {
                cleaned.append(piece);
                continue;
            }
            const QString value = pieceValue(piece).value_or(QString());
            // Size tokens such as "_s640x640" or "_p1080x1080".
            const QString stripped = patterns.removeAll(u"_[sp]\\d+x\\d+"_s, value);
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
        s.url, [](const QString &name) { return name == u"mw"_s || name == u"mh"_s || name == u"q"_s; });
    const auto m = patterns.first(u"^(.*?)(?:_\\d{2,4}(?:x\\d{2,4})?)?(\\.\\w+)?$"_s, decodedPath(bare));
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
    const auto isProcess = [](const QString &name) { return name.toLower() == u"x-oss-process"_s; };
    if (std::any_of(pieces.begin(), pieces.end(), [&](const QString &p) { return isProcess(pieceName(p)); }))
        append(out, withoutItems(s.url, isProcess));
    return out;
}

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The length of the decimal digit (any script, as the engine's \d) ending
// just before end; 0 when there is none. The text is valid UTF-16.
qsizetype digitLengthBefore(QStringView text, qsizetype end)
{
    if (end >= 2 && text[end - 1].isLowSurrogate())
        return QChar::isDigit(QChar::surrogateToUcs4(text[end - 2], text[end - 1])) ? 2 : 0;
    return end >= 1 && text[end - 1].isDigit() ? 1 : 0;
}

// The start of the run of two to four digits ending at end, preceded by
// `before`; -1 otherwise. A longer run cannot match, as a digit is no `before`.
qsizetype digitRunStart(QStringView text, qsizetype end, QChar before)
{
    qsizetype at = end;
    int digits = 0;
    while (digits <= 4) {
        const qsizetype n = digitLengthBefore(text, at);
        if (n == 0)
            break;
        at -= n;
        ++digits;
    }
    if (digits < 2 || digits > 4 || at == 0 || text[at - 1] != before)
        return -1;
    return at - 1;
}

} // namespace

// Every part after the stem is a fixed shape holding no "_", so it is found
// from the end; the lazy stem then is all before it. "$" also matches before a
// final line feed, and "." matches no line feed.
std::optional<ImageRules::WxHParts> ImageRules::wxhParts(QStringView path)
{
    // The engine finds nothing in text that is not valid UTF-16.
    if (!path.isValidUtf16())
        return std::nullopt;
    qsizetype end = path.size();
    if (end > 0 && path[end - 1] == u'\n')
        --end;
    qsizetype dot = end;
    while (dot > 0 && end - dot <= 5 && isAsciiLetterOrDigit(path[dot - 1]))
        --dot;
    if (end - dot < 3 || end - dot > 5 || dot == 0 || path[dot - 1] != u'.')
        return std::nullopt;
    --dot;
    const qsizetype x = digitRunStart(path, dot, u'x');
    if (x < 0)
        return std::nullopt;
    const qsizetype underscore = digitRunStart(path, x, u'_');
    if (underscore < 0 || path.first(underscore).contains(u'\n'))
        return std::nullopt;
    return WxHParts{path.first(underscore), path.sliced(dot, end - dot)};
}

bool ImageRules::wxhSuffixApplies(const QString &host)
{
    // The X and Pinterest rules know the real full-size names on their servers.
    return host != QLatin1String(Hosts::xMedia) && !Hosts::endsWith(host, Hosts::pinterestImageDomain);
}

QStringList ImageRules::wxhSuffix(const Subject &s, PatternScope &)
{
    if (!wxhSuffixApplies(s.host))
        return {};
    const auto m = wxhParts(s.path);
    if (!m)
        return {};
    QStringList out;
    append(out, withPath(s.url, m->stem.toString().append(m->extension)));
    return out;
}

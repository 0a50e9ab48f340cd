#include "sites/ImageUrlParts.h"

QString ImageUrlParts::lowerHost(const QUrl &url) { return url.host().toLower(); }

QString ImageUrlParts::decodedPath(const QUrl &url) { return url.path(QUrl::FullyDecoded); }

QUrl ImageUrlParts::withPath(QUrl url, const QString &decoded)
{
    url.setPath(decoded, QUrl::DecodedMode);
    return url;
}

QStringList ImageUrlParts::queryPieces(const QUrl &url)
{
    if (!url.hasQuery() || url.query(QUrl::FullyEncoded).isEmpty())
        return {};
    return url.query(QUrl::FullyEncoded).split(u'&');
}

QString ImageUrlParts::pieceName(const QString &piece)
{
    return QUrl::fromPercentEncoding(piece.left(piece.indexOf(u'=')).toUtf8());
}

std::optional<QString> ImageUrlParts::pieceValue(const QString &piece)
{
    const qsizetype eq = piece.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return QUrl::fromPercentEncoding(piece.mid(eq + 1).toUtf8());
}

std::optional<QString> ImageUrlParts::queryValue(const QUrl &url, const QString &name)
{
    for (const QString &piece : queryPieces(url)) {
        if (pieceName(piece) == name)
            return pieceValue(piece);
    }
    return std::nullopt;
}

QUrl ImageUrlParts::withPieces(QUrl url, const QStringList &pieces)
{
    if (pieces.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(pieces.join(u'&'), QUrl::TolerantMode);
    return url;
}

QUrl ImageUrlParts::withoutItems(const QUrl &url, const std::function<bool(const QString &)> &drop)
{
    QStringList kept;
    for (const QString &piece : queryPieces(url)) {
        if (!drop(pieceName(piece)))
            kept.append(piece);
    }
    return withPieces(url, kept);
}

std::optional<QString> ImageUrlParts::assemble(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString text = url.toString(QUrl::FullyEncoded);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

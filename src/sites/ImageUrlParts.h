#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Address components for the image rules. Paths are read percent-decoded and
// written back decoded (so the assembled text is encoded again); query items
// are kept in their written, encoded form so untouched items survive as they were.
namespace ImageUrlParts {

QString lowerHost(const QUrl &url);
QString decodedPath(const QUrl &url);

QUrl withPath(QUrl url, const QString &decoded);

// The raw "name=value" items of the query, in order; none without a query.
QStringList queryPieces(const QUrl &url);
QString pieceName(const QString &piece);
// None when the item has no "=".
std::optional<QString> pieceValue(const QString &piece);

// The decoded value of the first item named exactly `name`; none when there
// is no such item or it has no value.
std::optional<QString> queryValue(const QUrl &url, const QString &name);

// The address with the given items as its query; no query at all when empty.
QUrl withPieces(QUrl url, const QStringList &pieces);
QUrl withoutItems(const QUrl &url, const std::function<bool(const QString &name)> &drop);

// The assembled address, or none when it cannot be put together again.
std::optional<QString> assemble(const QUrl &url);

} // namespace ImageUrlParts

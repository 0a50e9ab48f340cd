#pragma once

#include <QList>
#include <QString>

#include <optional>

// The attribute values of one HTML tag, read exactly as the case-insensitive
// pattern "(?:^|\s)NAME\s*=\s*["']([^"']*)["']" reads them: the first such
// match's value, wherever it stands in the tag (inside another value too).
//
// Why not the pattern itself: collecting a large page's images reads ten
// names from thousands of tags, and a pattern run per name and tag costs more
// than the rest of the collection. The fixed shape allows a plain scan.
class TagAttributes
{
public:
    explicit TagAttributes(const QString &tag);

    // name: lower-case ASCII letters, digits and "-".
    std::optional<QString> value(const QString &name) const;

private:
    bool nameAt(qsizetype at, const QString &name) const;
    std::optional<QString> valueAfter(qsizetype at) const;

    QString m_tag;
    QList<qsizetype> m_starts; // where a name may start: the tag's start and after each blank
};

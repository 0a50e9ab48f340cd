#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The attribute values of one HTML tag, read exactly as the case-insensitive
// pattern "(?:^|\s)NAME\s*=\s*["']([^"']*)["']" reads them: the first such
// match's value, wherever it stands in the tag (inside another value too).
//
// Why not the pattern itself: collecting a large page's images reads ten
// names from thousands of tags, and a pattern run per name and tag costs more
// than the rest of the collection. The fixed shape allows a plain scan. The
// tag is read in place and must outlive the reader.
class TagAttributes
{
public:
    explicit TagAttributes(QStringView tag);

    // name: lower-case ASCII letters, digits and "-".
    std::optional<QString> value(QStringView name) const;
    // The same value, read in place.
    std::optional<QStringView> view(QStringView name) const;

private:
    bool nameAt(qsizetype at, QStringView name) const;
    std::optional<QStringView> valueAfter(qsizetype at) const;

    // The one word a match can have as its name before an "=": the run of
    // non-blanks that starts the tag or follows a blank and ends where the
    // blanks before the "=" begin. Matches come in the order of their "="s.
    struct Word
    {
        qsizetype start;
        qsizetype end;
    };

    QStringView m_tag;
    QVarLengthArray<Word, 16> m_words;
};

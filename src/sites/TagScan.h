#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Several tag searches over one page in a single walk, each giving exactly
// the matches RE::all would give with the case-insensitive option (whole
// match, then every group), in text order.
//
// Why: a global search per pattern visits every "<" of a large page again.
// Here each "<" is looked at once, and a search is tried there only when the
// tag name follows, on the short stretch of text its match can reach. A match
// can only start at a "<", so trying the "<"s in order from where the
// search's last match ended finds the same leftmost matches.
class TagScan
{
public:
    // The whole tags "<name\b[^>]*>"; name in lower case.
    void addTag(const QString &name);

    // The matches of a pattern that begins with "<", the name and "\b" and
    // ends with a quote that closes an attribute value opened inside the tag
    // (so it may lie past the tag's ">").
    void addQuotedValue(const QString &name, const QString &pattern);

    // One list of matches per search, in the order added.
    QList<QList<QStringList>> run(const QString &html) const;

private:
    struct Search
    {
        QString name;
        std::optional<QRegularExpression> re; // none for whole tags
    };
    QList<Search> m_searches;
};

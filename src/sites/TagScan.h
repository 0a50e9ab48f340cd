#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Several tag searches over one page in a single walk, each giving exactly
// the matches RE::all would give for its pattern with the case-insensitive
// option (whole match, then every group), in text order.
//
// Why: a global search per pattern visits every "<" of a large page again.
// Here each "<" is looked at once, and a search is tried there only when its
// tag name follows. A match can only start at a "<", so trying the "<"s in
// order from where the search's last match ended finds the same leftmost
// matches. The two pattern shapes are simple enough to follow by hand.
class TagScan
{
public:
    // The whole tags: "<NAME\b[^>]*>".
    void addTag(const QString &name);

    // A quoted attribute value in the tag: "<NAME\b[^>]*ATTR=["']([^"']+)["']".
    // Its one group is the value, which may run past the tag's ">".
    void addQuotedValue(const QString &name, const QString &attribute);

    // One list of matches per search, in the order added.
    QList<QList<QStringList>> run(const QString &html) const;

    // The same matches read in place (the page must outlive them).
    struct Match
    {
        QStringView whole;
        QStringView value; // the quoted value's group; none for whole tags
    };
    QList<QList<Match>> views(const QString &html) const;

private:
    struct Search
    {
        QString name;      // lower-case ASCII
        QString attribute; // lower-case ASCII; empty for whole tags
    };
    QList<Search> m_searches;
};

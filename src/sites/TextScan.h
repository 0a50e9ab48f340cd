#pragma once

#include "sites/RE.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QStringView>

#include <functional>
#include <optional>

// RE::first and RE::all for many searches over one large page, with the
// answers of RE. The engine checks a text for valid UTF-16 before every
// search, which on a multi-megabyte page costs more than the search; here the
// text is checked once, and only when a search is about to give an answer.
// Where every match of a pattern begins with a fixed text (the anchor), the
// engine is started only where the anchor occurs. Every walk here moves
// forward only, so a scan costs time in proportion to the page, whatever the
// page holds. The scan reads the caller's text in place (it must outlive the
// scan); it lives on the caller's stack, one thread.
class TextScan
{
public:
    explicit TextScan(QStringView text);
    // For a text whose validity is known already, such as one decoded here
    // from a text that was checked: decoding that keeps every surrogate as it
    // was leaves the answer as it was.
    TextScan(QStringView text, bool searchable);

    // Whether the engine would search this text at all (it must be valid UTF-16).
    static bool isSearchable(QStringView text);

    QStringView text() const { return m_text; }

    QList<QStringList> all(const QString &pattern, RE::Options options = {}) const;

    // The same, for a pattern whose every match begins with anchor (compared
    // with the pattern's letter case).
    std::optional<QStringList> first(const QString &pattern, RE::Options options, const QString &anchor) const;
    QList<QStringList> all(const QString &pattern, RE::Options options, const QString &anchor) const;

    // A search for first(): a pattern whose every match begins with anchor.
    struct Search
    {
        QString pattern;
        QString anchor;
    };

    // first() of each search, in one walk over the text: every anchor must
    // end with tail, and the walk stops at each occurrence of tail once, as
    // every occurrence of an anchor ends at one.
    QList<std::optional<QStringList>> firsts(const QList<Search> &searches, RE::Options options,
                                             QStringView tail) const;

    // One element of elementViews: the whole element and the text between
    // its start tag and its close, both read in place.
    struct Element
    {
        QStringView whole;
        QStringView body;
    };

    // The elements of a page as RE::all of a start-tag pattern followed by
    // "(.*?)" and close, with dot-matches-everything, would find them: the
    // start tag runs from the anchor to its first ">" and is kept when
    // isStart says the pattern matches it; close is a plain text. The start
    // pattern must have the shape "ANCHOR[^>]*...>" with no ">" in the
    // anchor: then a rejected tag rejects every later anchor inside it too,
    // which lets the walk skip the whole tag. No engine runs here: without its
    // machine-code compiler a lazy run costs it a step for every character of
    // every element.
    QList<Element> elementViews(QStringView anchor, Qt::CaseSensitivity cs,
                                const std::function<bool(QStringView)> &isStart, QStringView close) const;

    // The same elements as copies: the whole element and the text between.
    QList<QStringList> elements(const QString &anchor, Qt::CaseSensitivity cs,
                                const std::function<bool(QStringView)> &isStart, const QString &close) const;

    // The first occurrence of anchor at or after from, -1 when there is none.
    // Without letter case, letters compare as the engine's caseless option
    // compares them.
    qsizetype find(QStringView anchor, qsizetype from, Qt::CaseSensitivity cs) const;

    // Whether the engine would search the text at all (it must be valid UTF-16).
    bool searchable() const;

private:
    QList<QStringList> scan(const QString &pattern, RE::Options options, const QString *anchor, bool once) const;

    QStringView m_text;
    mutable std::optional<bool> m_valid;
    // The last anchor searched with its letter case, prepared once for the many finds of one walk.
    mutable QString m_matcherAnchor;
    mutable std::optional<QStringMatcher> m_matcher;
};

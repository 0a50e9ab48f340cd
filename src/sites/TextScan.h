#pragma once

#include "sites/RE.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// RE::first and RE::all for many searches over one large page, with the
// answers of RE. The engine checks a text for valid UTF-16 before every
// search, which on a multi-megabyte page costs more than the search; here the
// text is checked once. Where every match of a pattern begins with a fixed
// text (the anchor), the engine is started only where the anchor occurs.
// Lives on the caller's stack, one thread.
class TextScan
{
public:
    explicit TextScan(QString text);

    QList<QStringList> all(const QString &pattern, RE::Options options = {}) const;

    // The same, for a pattern whose every match begins with anchor (compared
    // with the pattern's letter case).
    std::optional<QStringList> first(const QString &pattern, RE::Options options, const QString &anchor) const;
    QList<QStringList> all(const QString &pattern, RE::Options options, const QString &anchor) const;

    // The elements of a page as RE::all of a start-tag pattern followed by
    // "(.*?)" and close, with dot-matches-everything, would find them: the
    // start tag runs from the anchor to its first ">" and is kept when
    // isStart says the pattern matches it; close is a plain text. Each result
    // is the whole element and the text between the start tag and the first
    // close after it. No engine runs here: without its machine-code compiler
    // a lazy run costs it a step for every character of every element.
    QList<QStringList> elements(const QString &anchor, Qt::CaseSensitivity cs,
                                const std::function<bool(QStringView)> &isStart, const QString &close) const;

private:
    QList<QStringList> scan(const QString &pattern, RE::Options options, const QString *anchor, bool once) const;

    QString m_text;
    bool m_valid;
};

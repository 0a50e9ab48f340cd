#pragma once

#include "sites/RE.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// RE::first and RE::all for many searches over one large page. The engine
// checks a text for valid UTF-16 before every search, which costs more than
// the search itself on a multi-megabyte page; here the text is checked once.
// The answers are those of RE. Lives on the caller's stack, one thread.
class TextScan
{
public:
    explicit TextScan(QString text);

    std::optional<QStringList> first(const QString &pattern, RE::Options options = {}) const;
    QList<QStringList> all(const QString &pattern, RE::Options options = {}) const;

private:
    QString m_text;
    QRegularExpression::MatchOptions m_matchOptions;
};

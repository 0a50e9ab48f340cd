#pragma once

#include "sites/RE.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The RE operations for work that runs the same fixed patterns many times in
// one call, such as collecting a page's images: each pattern is compiled the
// first time the scope needs it and dropped with the scope. Answers are those
// of RE. A scope belongs to one call on one thread.
class PatternScope
{
public:
    std::optional<QStringList> first(const QString &pattern, const QString &text, RE::Options options = {});
    // The text with every match removed; unchanged when the pattern does not compile.
    QString removeAll(const QString &pattern, const QString &text, RE::Options options = {});

private:
    const QRegularExpression *compiled(const QString &pattern, RE::Options options);

    QHash<std::pair<QString, int>, QRegularExpression> m_compiled;
};

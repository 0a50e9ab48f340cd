#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Regular-expression helpers over whole texts. A pattern (Unicode-aware \w
// and \d) is compiled the first time a thread uses it and kept; a pattern
// that does not compile is no match, and a group that took no part reads as "".
namespace RE {

using Options = QRegularExpression::PatternOptions;
inline constexpr auto caseInsensitive = QRegularExpression::CaseInsensitiveOption;
inline constexpr auto dotAll = QRegularExpression::DotMatchesEverythingOption;

bool matches(const QString &pattern, const QString &text, Options options = {});

// The whole first match followed by every capture group.
std::optional<QStringList> first(const QString &pattern, const QString &text, Options options = {});

// One such list per match, in text order.
QList<QStringList> all(const QString &pattern, const QString &text, Options options = {});

// A match as those lists are made: the whole match, then every group ("" when it took no part).
QStringList groups(const QRegularExpressionMatch &match);

} // namespace RE

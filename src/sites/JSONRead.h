#pragma once

#include "sites/JSONPick.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Reading fetched JSON answers. A missing key reads as an undefined value and
// counts as no value; nothing here fails or throws. Pure functions, any thread.
namespace SiteParsers {

// The answer as JSON: an object or an array at the top, else none. Integer
// literals too large for 64 bits come out as strings of their exact digits,
// so long identifiers keep every digit.
std::optional<QJsonValue> readJSON(const QByteArray &bytes);

// The same for an answer of which a parser reads only some members: when the
// answer is strict JSON, only those members are built (with the same values);
// the rest is checked and skipped. Any other answer is read whole.
std::optional<QJsonValue> readJSON(const QByteArray &bytes, const JSONPick::Shape &keep);

// A string unchanged, a number (or boolean) as its decimal text, else none.
std::optional<QString> string(const QJsonValue &value);

// A number (fraction cut off), a boolean as 1 or 0, or a string that reads
// wholly as a base-10 integer; everything else is 0. Values beyond 64 bits
// clamp to the largest or smallest 64-bit integer.
qint64 intValue(const QJsonValue &value);

// A text as intValue reads a string: an optional sign and ASCII digits,
// clamped beyond 64 bits; 0 for anything else.
qint64 intFromText(QStringView text);

// Calls visit with every object from depth 0 to 80, parents before children.
void walk(const QJsonValue &value, int depth, const std::function<void(const QJsonObject &)> &visit);

} // namespace SiteParsers

/*
 * Checks the JSON layer from text to value: readJSON accepts or refuses a text, string and
 * intValue read a single value, and walk visits nested objects. The value tests mostly go through
 * field, which reads a small object and hands back one member. Two promises run through the
 * tables: a long integer keeps all its digits as text, and as a number it is held within the range
 * of qint64.
 */
#include "sites/JSONRead.h"

#include "parser_testing.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::intValue;
using SiteParsers::readJSON;
using SiteParsers::string;

namespace {

// A text that does not read is reported as a failure and gives a null value, so the calling loop
// goes on with its next row. A missing key gives an undefined value, which the row with "other"
// relies on.
QJsonValue field(const char *json, const char *key = "v")
{
    const auto value = readJSON(QByteArray(json));
    if (!value || !value->isObject()) {
        ADD_FAILURE() << "does not read: " << json;
        return {};
    }
    return value->toObject().value(QLatin1String(key));
}

} // namespace

// A lone number, string or null is valid JSON by the standard but must be refused here, so a
// caller that gets a value can count on an object or an array. Text after the closing brace is
// refused as well.
TEST(ReadJSON, TopLevelMustBeAContainer)
{
    const std::pair<const char *, bool> cases[] = {
        {"{}", true},
        {"[1, 2]", true},
        {"5", false},
        {"\"text\"", false},
        {"null", false},
        {"", false},
        {"{\"a\":1}{", false},
        {"{\"a\": [1, 2", false},
        {"<html>", false},
        // A bare wide number as a key must not become valid by being quoted.
        {"{12345678901234567890123: 1}", false},
        {"{\"a\":1, 12345678901234567890123: 1}", false},
    };
    for (const auto &[json, reads] : cases)
        EXPECT_EQ(readJSON(QByteArray(json)).has_value(), reads) << json;
}

// A double holds integers exactly only up to 2^53, about 9.007e15, so the 19-digit and longer
// values here would lose their last digits on that way. Digits inside a string must stay
// untouched, even after escaped quotes.
TEST(ReadJSON, LongIntegersKeepEveryDigit)
{
    const std::pair<const char *, const char *> cases[] = {
        {R"({"v": 1790000000000000001})", "1790000000000000001"},
        {R"({"v": 9223372036854775807})", "9223372036854775807"},
        {R"({"v": 9223372036854775808})", "9223372036854775808"},
        {R"({"v": -9223372036854775809})", "-9223372036854775809"},
        {R"({"v": 31415926535897932384626})", "31415926535897932384626"},
        {R"({"x": [{"v":99999999999999999999}]})", nullptr},
        {R"({"v": "in a \"string\" 12345678901234567890123"})", "in a \"string\" 12345678901234567890123"},
        {R"({"v": 1.5})", "1.5"},
        {R"({"v": 1e3})", "1000"},
        {R"({"v": 2.0})", "2"},
    };
    for (const auto &[json, text] : cases) {
        // This row's number sits inside an array, where field cannot reach it; the nested check
        // below reads the same shape.
        if (!text)
            continue;
        EXPECT_EQ(string(field(json)), QString::fromUtf8(text)) << json;
    }
    // 18446744073709551616 is 2^64, one more than even an unsigned 64-bit integer can hold.
    const auto nested = readJSON(QByteArray(R"({"x": [{"v":99999999999999999999}], "y": 18446744073709551616})"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(string(nested->toObject()[u"x"_s].toArray()[0].toObject()[u"v"_s]), u"99999999999999999999"_s);
    EXPECT_EQ(string(nested->toObject()[u"y"_s]), u"18446744073709551616"_s);
    // The largest qint64 must come back exactly. As a double it would round up to 2^63, which is
    // out of range.
    EXPECT_EQ(intValue(field(R"({"v": 9223372036854775807})")), 9223372036854775807LL);
}

// Text counts as a number only if all of it is an optional sign and digits, so "4x2" and " 42"
// give 0. Values out of range stop at the limits of qint64, and fractions are cut towards zero:
// 2.9 gives 2 and -2.9 gives -2.
TEST(JSONValues, StringAndIntegerReadings)
{
    struct Case
    {
        const char *json;
        // No value means that there is no scalar to read (null, array, object or missing key),
        // which is not the same as the empty text. intValue gives 0 for both, so only string can
        // tell them apart.
        std::optional<QString> text;
        qint64 integer;
    };
    const Case cases[] = {
        {R"({"v": "42"})", u"42"_s, 42},
        {R"({"v": "-7"})", u"-7"_s, -7},
        {R"({"v": "+7"})", u"+7"_s, 7},
        {R"({"v": "4x2"})", u"4x2"_s, 0},
        {R"({"v": " 42"})", u" 42"_s, 0},
        {R"({"v": "-"})", u"-"_s, 0},
        {R"({"v": ""})", u""_s, 0},
        {R"({"v": "99999999999999999999"})", u"99999999999999999999"_s, std::numeric_limits<qint64>::max()},
        {R"({"v": "-99999999999999999999"})", u"-99999999999999999999"_s, std::numeric_limits<qint64>::min()},
        {R"({"v": 99999999999999999999})", u"99999999999999999999"_s, std::numeric_limits<qint64>::max()},
        {R"({"v": -99999999999999999999})", u"-99999999999999999999"_s, std::numeric_limits<qint64>::min()},
        {R"({"v": 5})", u"5"_s, 5},
        {R"({"v": 2.9})", u"2.9"_s, 2},
        {R"({"v": -2.9})", u"-2.9"_s, -2},
        {R"({"v": 1e300})", u"1e+300"_s, std::numeric_limits<qint64>::max()},
        {R"({"v": true})", u"1"_s, 1},
        {R"({"v": false})", u"0"_s, 0},
        {R"({"v": null})", std::nullopt, 0},
        {R"({"v": [1]})", std::nullopt, 0},
        {R"({"v": {"a": 1}})", std::nullopt, 0},
        {R"({"other": 1})", std::nullopt, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(string(field(c.json)), c.text) << c.json;
        EXPECT_EQ(intValue(field(c.json)), c.integer) << c.json;
    }
}

TEST(WalkJSON, VisitsObjectsDownToLevelEighty)
{
    // 82 nested objects, levels 0 to 81, each tagged with its level.
    QByteArray json;
    // Each pass opens one object and leaves its "next" value unfinished; the null and the 82
    // closing braces then complete the text.
    for (int level = 0; level < 82; ++level)
        json += "{\"level\":" + QByteArray::number(level) + ",\"next\":";
    json += "null";
    json += QByteArray(82, '}');
    const auto root = readJSON(json);
    ASSERT_TRUE(root);
    QList<qint64> seen;
    SiteParsers::walk(*root, 0, [&](const QJsonObject &o) { seen.append(intValue(o[u"level"_s])); });
    // Levels 0 to 80 make 81 visits; the object at level 81 is not reported.
    ASSERT_EQ(seen.size(), 81);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 80);

    // Arrays count as a level too, and their elements are visited in order.
    const auto mixed = readJSON(R"([{"n":1},[{"n":2}],"x",{"n":3}])");
    ASSERT_TRUE(mixed);
    QList<qint64> order;
    SiteParsers::walk(*mixed, 0, [&](const QJsonObject &o) { order.append(intValue(o[u"n"_s])); });
    EXPECT_EQ(order, (QList<qint64>{1, 2, 3}));
    order.clear();
    // Started at level 80, the outer array uses up the last level. Its objects would be at 81, so
    // none is visited.
    SiteParsers::walk(*mixed, 80, [&](const QJsonObject &o) { order.append(intValue(o[u"n"_s])); });
    EXPECT_TRUE(order.isEmpty());
}

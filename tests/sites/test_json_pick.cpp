/*
 * Reads JSON answers twice, once whole and once through a shape that names the members a parser
 * needs, and requires both readings to agree on those members. The first test goes through
 * readJSON, which takes the shape as an optional second argument; the second calls JSONPick::pick
 * directly to see which texts it accepts itself. The helper kept reduces a value to what the shape
 * covers, so that differences outside the shape do not count.
 */
#include "sites/JSONPick.h"
#include "sites/JSONRead.h"

#include "parser_testing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::readJSON;

namespace {

// An empty inner shape keeps the member's whole value. Under "deep" only b and c are wanted, and
// of c only d.
const JSONPick::Shape shape{{
    {"a", {}},
    {"deep", {{{"b", {}}, {"c", {{{"d", {}}}}}}}},
}};

// What a parser reading through the shape sees of a value.
QJsonValue kept(const QJsonValue &whole)
{
    // A top-level array is reduced to an empty one, because the shape describes object members and
    // promises nothing about array items.
    if (!whole.isObject())
        return whole.isArray() ? QJsonValue(QJsonArray()) : whole;
    const QJsonObject top = whole.toObject();
    QJsonObject out;
    if (top.contains(u"a"_s))
        out[u"a"_s] = top[u"a"_s];
    if (top.contains(u"deep"_s)) {
        const QJsonValue deep = top[u"deep"_s];
        // A value that is no object is kept complete where the shape expected one, so "deep": [1,
        // 2] stays [1, 2].
        if (!deep.isObject()) {
            out[u"deep"_s] = deep;
        } else {
            QJsonObject d;
            const QJsonObject o = deep.toObject();
            if (o.contains(u"b"_s))
                d[u"b"_s] = o[u"b"_s];
            if (o.contains(u"c"_s)) {
                const QJsonValue c = o[u"c"_s];
                // An object without d still counts as present: {"e": 0} becomes {}, not a missing
                // c. A plain value such as 1 stays.
                if (c.isObject() && c.toObject().contains(u"d"_s))
                    d[u"c"_s] = QJsonObject{{u"d"_s, c.toObject()[u"d"_s]}};
                else
                    d[u"c"_s] = c.isObject() ? QJsonValue(QJsonObject()) : c;
            }
            out[u"deep"_s] = d;
        }
    }
    return out;
}

} // namespace

TEST(JSONPick, KeptMembersReadAsTheWholeAnswer)
{
    const char *answers[] = {
        R"({"a": 1, "x": [1, {"a": 2}], "deep": {"b": "t", "c": {"d": [1.5, true, null], "e": 0}, "z": 3}})",
        // The last of repeated keys, at the top and inside.
        R"({"a": 1, "a": {"n": 2}, "deep": {"c": 1, "c": {"d": "x"}}, "deep2": 1})",
        R"({"a": 12345678901234567890123, "deep": {"b": -9223372036854775809, "c": {"d": 1790000000000000001}}})",
        R"({"a": "caf\u00e9 \ud83d\ude00 \ud800", "deep": [1, 2]})",
        "{\"a\": \"\xe4\xb8\xad\xe6\x96\x87\", \"x\": \"\xf0\x9f\x98\x80\"}",
        R"([{"a": 1}])",
        R"({})",
        R"({"x": 1e5, "y": -0.25E-3, "a": 0})",
        // Loose text the platform reader takes, so the whole answer is read.
        "{\"a\": \"tab\tinside\"}",
        R"({"a": 1., "x": .5})",
        "\xef\xbb\xbf{\"a\": 1}",
        R"({"\u0061": 2, "a": 1})",
        R"({"a": "\q"})",
        R"({"a": 1e400})",
        R"({"a": 1e-400})",
        // Not JSON at all.
        R"({"a": 1,})",
        R"({"a": [1, 2})",
        R"({"a": tru})",
        R"({"a": 01})",
        "{\"a\": \"\xed\xa0\x80\"}",
        "{\"a\": \"\xc0\xaf\"}",
        R"({"a": 1} x)",
        R"("a")",
        "",
    };
    for (const char *answer : answers) {
        const QByteArray bytes(answer);
        const auto whole = readJSON(bytes);
        const auto picked = readJSON(bytes, shape);
        // Text that one reading refuses must be refused by the other. ASSERT also makes it valid
        // to read picked below, where only whole is tested.
        ASSERT_EQ(picked.has_value(), whole.has_value()) << answer;
        if (whole) {
            // Both sides are reduced, since the picked reading may hold the whole answer too.
            EXPECT_EQ(kept(*picked), kept(*whole)) << answer;
        }
    }
}

// No value means that pick does not vouch for the text, not that the text is bad JSON: 1e100 is
// valid and still declined.
TEST(JSONPick, VouchesOnlyForStrictJSON)
{
    const std::pair<const char *, bool> cases[] = {
        {R"({"a": [1, -2.5e-3, "x\n\"\\\/\b\f\r\t\u00e9"], "b": {"c": null}})", true},
        {"[]", true},
        {" {\"a\":1} \n", true},
        {"{\"a\": \"tab\tinside\"}", false},
        {R"({"a": 1.})", false},
        {R"({"a": -})", false},
        {R"({"a": 1e100})", false},
        {R"({"\u0061": 1})", false},       // an escaped key where members are picked
        {R"({"x": {"\u0061": 1}})", true}, // ... and where they are not
        {"\xef\xbb\xbf{}", false},
        {"{\"a\": \"\xf4\x90\x80\x80\"}", false},
    };
    for (const auto &[answer, vouched] : cases)
        EXPECT_EQ(JSONPick::pick(QByteArray(answer), shape).has_value(), vouched) << answer;
    // Balanced and well formed, but 600 levels deep, which is beyond what pick follows.
    QByteArray deep(600, '[');
    deep += QByteArray(600, ']');
    EXPECT_FALSE(JSONPick::pick(deep, shape).has_value());
}

/*
 * Checks that header names match in any letter case, both when Headers::set replaces an entry and
 * when Headers::has looks one up, although HeaderMap itself can hold cookie and COOKIE side by
 * side.
 */
#include "resolver/HeaderMap.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(HeaderMapTest, SetReplacesTheNameInAnyLetterCase)
{
    // In the second row both spellings give way to the single new Cookie entry, while Referer
    // stays untouched.
    const struct
    {
        HeaderMap before;
        HeaderMap after;
    } cases[] = {
        {{}, {{u"Cookie"_s, u"b=2"_s}}},
        {{{u"cookie"_s, u"a=1"_s}, {u"COOKIE"_s, u"c=3"_s}, {u"Referer"_s, u"r"_s}},
         {{u"Cookie"_s, u"b=2"_s}, {u"Referer"_s, u"r"_s}}},
        {{{u"Cookie"_s, u"a=1"_s}}, {{u"Cookie"_s, u"b=2"_s}}},
    };
    for (const auto &c : cases) {
        HeaderMap headers = c.before;
        Headers::set(headers, u"Cookie"_s, u"b=2"_s);
        EXPECT_EQ(headers, c.after) << c.before.keys().join(u' ').toStdString();
    }
}

TEST(HeaderMapTest, HasIgnoresLetterCaseOfNamesOnly)
{
    const HeaderMap headers{{u"user-agent"_s, u"Mine/1.0"_s}};
    EXPECT_TRUE(Headers::has(headers, u"User-Agent"));
    EXPECT_TRUE(Headers::has(headers, u"USER-AGENT"));
    EXPECT_FALSE(Headers::has(headers, u"User-Agen"));
    EXPECT_FALSE(Headers::has(headers, u"Mine/1.0"));
    EXPECT_FALSE(Headers::has({}, u"User-Agent"));
}

} // namespace

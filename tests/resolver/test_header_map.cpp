#include "resolver/HeaderMap.h"

#include <gtest/gtest.h>

namespace {

TEST(HeaderMapTest, SetReplacesTheNameInAnyLetterCase)
{
    const struct
    {
        HeaderMap before;
        HeaderMap after;
    } cases[] = {
        {{}, {{u"Cookie"_qs, u"b=2"_qs}}},
        {{{u"cookie"_qs, u"a=1"_qs}, {u"COOKIE"_qs, u"c=3"_qs}, {u"Referer"_qs, u"r"_qs}},
         {{u"Cookie"_qs, u"b=2"_qs}, {u"Referer"_qs, u"r"_qs}}},
        {{{u"Cookie"_qs, u"a=1"_qs}}, {{u"Cookie"_qs, u"b=2"_qs}}},
    };
    for (const auto &c : cases) {
        HeaderMap headers = c.before;
        Headers::set(headers, u"Cookie"_qs, u"b=2"_qs);
        EXPECT_EQ(headers, c.after) << c.before.keys().join(u' ').toStdString();
    }
}

TEST(HeaderMapTest, HasIgnoresLetterCaseOfNamesOnly)
{
    const HeaderMap headers{{u"user-agent"_qs, u"Mine/1.0"_qs}};
    EXPECT_TRUE(Headers::has(headers, u"User-Agent"));
    EXPECT_TRUE(Headers::has(headers, u"USER-AGENT"));
    EXPECT_FALSE(Headers::has(headers, u"User-Agen"));
    EXPECT_FALSE(Headers::has(headers, u"Mine/1.0"));
    EXPECT_FALSE(Headers::has({}, u"User-Agent"));
}

} // namespace

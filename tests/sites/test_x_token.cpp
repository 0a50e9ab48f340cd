#include "sites/RequestAddresses.h"
#include "sites/XToken.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(XToken, Table)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1234567890123456789", "2zqic77uqyke67n"},
        {"not a number", "a"},
        {"", "a"},
        {" 1234567890123456789", "a"},
        // Zero writes as "0", which is then removed.
        {"0", "a"},
        // Out of the signed 64-bit range and non-finite values have no defined token.
        {"1e40", "a"},
        {"nan", "a"},
        {"inf", "a"},
    };
    for (const auto &[id, token] : cases)
        EXPECT_EQ(SiteLogic::xSyndicationToken(QString::fromUtf8(id)), QString::fromUtf8(token)) << id;
}

TEST(XToken, SyndicationAddress)
{
    EXPECT_EQ(SiteLogic::xSyndicationURL(u"1234567890123456789"_s),
              u"https://cdn.syndication.twimg.com/tweet-result?id=1234567890123456789&token=2zqic77uqyke67n&lang=en"_s);
}

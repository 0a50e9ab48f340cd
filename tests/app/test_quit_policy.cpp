/*
 * Runs a table of quit requests and session end reasons through QuitPolicy::shouldTerminate. A
 * request or an end reason is enough by itself; no request with reason none keeps the application
 * running.
 */
#include "app/QuitPolicy.h"

#include <gtest/gtest.h>

TEST(QuitPolicy, OnlyTheQuitCommandAndTheSessionsEndQuit)
{
    using R = QuitPolicy::Reason;
    const struct
    {
        bool requested;
        R reason;
        bool quits;
    } cases[] = {
        {true, R::none, true},     {false, R::none, false},
        {false, R::logOut, true},  {false, R::logOutWithoutAsking, true},
        {false, R::restart, true}, {false, R::shutDown, true},
        {true, R::logOut, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuitPolicy::shouldTerminate(c.requested, c.reason), c.quits) << c.requested << " " << int(c.reason);
}

#include "settings/Copy.h"
#include "settings/Theme.h"

#include <gtest/gtest.h>

TEST(Copy, SharedAndLookAlikeTexts)
{
    EXPECT_EQ(Copy::statusRunning, Copy::tipRunning);
    EXPECT_EQ(Copy::notifyDone + u"："_qs, Copy::finishedBodyPrefix);
    for (const QString &text : {Copy::appName, Copy::quit, Copy::loginNeedsApproval, Copy::permissionBody,
                                Copy::permissionSteps, Copy::autoBody})
        EXPECT_TRUE(text.contains(u"飛梭"_qs)) << text.toStdString();
    EXPECT_EQ(Copy::pickImages.right(1), u"…"_qs);
    EXPECT_EQ(Copy::showNotificationName, u"app.vandrel.showQueue"_qs);
}

TEST(Copy, PermissionStepsAreFourLines)
{
    const QStringList lines = Copy::permissionSteps.split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].startsWith(u"%1. "_qs.arg(i + 1))) << lines[i].toStdString();
    EXPECT_EQ(lines[3], u"4. 回到這裡即可，視窗會自己關閉。"_qs);
}

TEST(Theme, DiscColours)
{
    EXPECT_EQ(Theme::hexText(Theme::nsIdle), u"#22C55E"_qs);
    EXPECT_EQ(Theme::hexText(Theme::nsHover), u"#16A34A"_qs);
    EXPECT_EQ(Theme::hexText(Theme::nsDone), u"#15803D"_qs);
    EXPECT_EQ(Theme::hexText(Theme::nsError), u"#DC2626"_qs);
    EXPECT_EQ(Theme::hexText(Theme::accent), u"#2E9E4D"_qs);
}

TEST(Theme, GlyphOutlines)
{
    using P = Theme::GlyphPoint;
    EXPECT_EQ(Theme::tuftArrow, (QList<P>{{12, 3, true}, {12, 15, false}, {7, 10, true}, {12, 15, false},
                                          {17, 10, false}, {5, 20, true}, {19, 20, false}}));
    // The middle point is 9.5, so both strokes run at 45 degrees.
    EXPECT_EQ(Theme::tuftCheck, (QList<P>{{5, 12.5, true}, {9.5, 17, false}, {19, 7.5, false}}));
}

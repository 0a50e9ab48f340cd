#include "settings/Copy.h"
#include "settings/Theme.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Copy, SharedAndLookAlikeTexts)
{
    EXPECT_EQ(Copy::statusRunning, Copy::tipRunning);
    // The prefix must be the notification text followed by a full-width colon, so changing one
    // means changing the other.
    EXPECT_EQ(Copy::notifyDone + u"："_s, Copy::finishedBodyPrefix);
    for (const QString &text :
         {Copy::appName, Copy::quit, Copy::permissionBody, Copy::permissionSteps, Copy::permissionGrantedBody})
        EXPECT_TRUE(text.contains(u"飛梭"_s)) << text.toStdString();
    // right(1) takes one UTF-16 unit, so this needs the single ellipsis character; three full
    // stops would fail.
    EXPECT_EQ(Copy::pickImages.right(1), u"…"_s);
    EXPECT_EQ(Copy::showNotificationName, u"app.vandrel.showQueue"_s);
}

// Only what the button does and what the user must do: the stored switch, the browsers' restart.
TEST(Copy, PermissionStepsAreNumberedLines)
{
    const QStringList lines = Copy::permissionSteps.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].startsWith(u"%1. "_s.arg(i + 1))) << lines[i].toStdString();
    EXPECT_TRUE(lines[0].contains(u"只需要按這一次"_s));
    EXPECT_TRUE(lines[1].contains(u"重新開啟"_s));
}

// What a Linux user reads names this desktop's things: the file manager, Alt,
// the desktop's keyring and accessibility switch, never the other platform's.
TEST(Copy, TextsNameThisDesktopsThings)
{
    const QString shown[] = {
        Copy::tipDone,
        Copy::cookiesHelp,
        Copy::loginItemFailed,
        Copy::permissionTitle,
        Copy::permissionBody,
        Copy::permissionSteps,
        Copy::permissionOpensSettings,
        Copy::permissionNoSettings,
        Copy::openPrivacy,
        Copy::usingSystem,
        Copy::recheckAccess,
        Copy::permissionGrantedTitle,
        Copy::permissionGrantedBody,
        Copy::hoverNeedsAccess,
        Copy::toolsMissing,
        Copy::nothingFound,
        Copy::emptyQueue,
        Copy::cookies,
    };
    const QString foreign[] = {u"macOS"_s,          u"Mac"_s, u"Finder"_s,   u"Option"_s, u"Safari"_s, u"系統設定"_s,
                               u"隱私權與安全性"_s, u"App"_s, u"應用程式"_s, u"Apple"_s};
    for (const QString &text : shown)
        for (const QString &word : foreign)
            EXPECT_FALSE(text.contains(word)) << text.toStdString() << " names " << word.toStdString();
    EXPECT_EQ(Copy::tipDone, u"點一下在檔案管理員顯示；按住 Alt 再點則重新下載"_s);
    EXPECT_TRUE(Copy::cookiesHelp.contains(u"鑰匙圈"_s));
    // Browsers already running keep their accessibility choice until restarted: said before and after.
    EXPECT_TRUE(Copy::permissionSteps.contains(u"重新開啟"_s));
    EXPECT_TRUE(Copy::permissionGrantedBody.contains(u"重新開啟"_s));
}

TEST(Theme, DiscColours)
{
    // The expected form is a # and six upper-case hex digits.
    EXPECT_EQ(Theme::hexText(Theme::nsIdle), u"#22C55E"_s);
    EXPECT_EQ(Theme::hexText(Theme::nsHover), u"#16A34A"_s);
    EXPECT_EQ(Theme::hexText(Theme::nsDone), u"#15803D"_s);
    EXPECT_EQ(Theme::hexText(Theme::nsError), u"#DC2626"_s);
    EXPECT_EQ(Theme::hexText(Theme::accent), u"#2E9E4D"_s);
}

TEST(Theme, GlyphOutlines)
{
    using P = Theme::GlyphPoint;
    // Read with true as the start of a stroke, the arrow has three: a shaft from 12,3 to 12,15, a
    // head through 7,10, 12,15 and 17,10, and a base line from 5,20 to 19,20. In the check below,
    // the strokes move by 4.5 and 4.5, then by 9.5 and -9.5. Point order matters as much as the
    // values.
    EXPECT_EQ(Theme::tuftArrow,
              (QList<P>{{12, 3, true},
                        {12, 15, false},
                        {7, 10, true},
                        {12, 15, false},
                        {17, 10, false},
                        {5, 20, true},
                        {19, 20, false}}));
    // The middle point is 9.5, so both strokes run at 45 degrees.
    EXPECT_EQ(Theme::tuftCheck, (QList<P>{{5, 12.5, true}, {9.5, 17, false}, {19, 7.5, false}}));
}

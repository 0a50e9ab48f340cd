#include "settings/Copy.h"
#include "settings/Theme.h"

#include <gtest/gtest.h>

TEST(Copy, SharedAndLookAlikeTexts)
{
    EXPECT_EQ(Copy::statusRunning, Copy::tipRunning);
    EXPECT_EQ(Copy::notifyDone + u"："_qs, Copy::finishedBodyPrefix);
    for (const QString &text : {Copy::appName, Copy::quit, Copy::permissionBody, Copy::permissionSteps,
                                Copy::permissionGrantedBody})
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

// What a Linux user reads names this desktop's things: the file manager, Alt,
// the desktop's keyring and accessibility switch, never the other platform's.
TEST(Copy, TextsNameThisDesktopsThings)
{
    const QString shown[] = {
        Copy::tipDone,         Copy::cookiesHelp,           Copy::loginItemFailed,       Copy::permissionTitle,
        Copy::permissionBody,  Copy::permissionSteps,       Copy::openPrivacy,           Copy::usingSystem,
        Copy::recheckAccess,   Copy::permissionGrantedTitle, Copy::permissionGrantedBody, Copy::hoverNeedsAccess,
        Copy::toolsMissing,    Copy::nothingFound,          Copy::emptyQueue,            Copy::cookies,
    };
    const QString foreign[] = {u"macOS"_qs, u"Mac"_qs, u"Finder"_qs, u"Option"_qs, u"Safari"_qs,
                               u"系統設定"_qs, u"隱私權與安全性"_qs, u"App"_qs, u"應用程式"_qs, u"Apple"_qs};
    for (const QString &text : shown)
        for (const QString &word : foreign)
            EXPECT_FALSE(text.contains(word)) << text.toStdString() << " names " << word.toStdString();
    EXPECT_EQ(Copy::tipDone, u"點一下在檔案管理員顯示；按住 Alt 再點則重新下載"_qs);
    EXPECT_TRUE(Copy::cookiesHelp.contains(u"鑰匙圈"_qs));
    // Browsers already running keep their accessibility choice until restarted: said before and after.
    EXPECT_TRUE(Copy::permissionSteps.contains(u"重新開啟"_qs));
    EXPECT_TRUE(Copy::permissionGrantedBody.contains(u"重新開啟"_qs));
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

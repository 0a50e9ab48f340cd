#include "settings/AutomationChoice.h"
#include "settings/CookieBrowser.h"

#include <gtest/gtest.h>

TEST(CookieBrowser, ForBundleByCaseInsensitivePrefix)
{
    const struct
    {
        std::optional<QString> id;
        CookieBrowser gives;
    } cases[] = {
        {std::nullopt, CookieBrowser::none},
        {u""_qs, CookieBrowser::none},
        {u"com.example.browser"_qs, CookieBrowser::none},
        {u"com.Google.Chrome"_qs, CookieBrowser::chrome},
        {u"com.google.chrome.canary"_qs, CookieBrowser::chrome},
        {u"com.apple.SafariTechnologyPreview"_qs, CookieBrowser::safari},
        {u"com.microsoft.edgemac.Dev"_qs, CookieBrowser::edge},
        {u"com.brave.Browser"_qs, CookieBrowser::brave},
        {u"org.mozilla.firefox"_qs, CookieBrowser::firefox},
        {u"org.mozilla.anything"_qs, CookieBrowser::firefox},
        {u"org.mozilla"_qs, CookieBrowser::none},
        {u"com.vivaldi.Vivaldi"_qs, CookieBrowser::vivaldi},
        {u"com.operasoftware.Opera"_qs, CookieBrowser::opera},
        {u"org.chromium.Chromium"_qs, CookieBrowser::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CookieBrowsers::forBundle(c.id), c.gives) << c.id.value_or(u"(absent)"_qs).toStdString();
}

TEST(CookieBrowser, CasesTitlesAndYtDlpNames)
{
    const QList<CookieBrowser> all = CookieBrowsers::all();
    ASSERT_EQ(all.size(), 9);
    for (CookieBrowser b : all) {
        EXPECT_EQ(cookieBrowserFromRaw(rawValue(b)), b);
        if (b != CookieBrowser::none) {
            EXPECT_EQ(CookieBrowsers::ytDlpName(b), rawValue(b));
        }
    }
    EXPECT_EQ(rawValue(all.first()), u"none"_qs);
    EXPECT_EQ(rawValue(all.last()), u"chromium"_qs);
    EXPECT_EQ(cookieBrowserFromRaw(u"safari"_qs), CookieBrowser::safari) << "an older stored choice still loads";
    EXPECT_EQ(cookieBrowserFromRaw(u"Safari"_qs), std::nullopt);
    EXPECT_EQ(cookieBrowserFromRaw(u"CookieBrowser::safari"_qs), std::nullopt);
    EXPECT_EQ(cookieBrowserFromRaw(u"2"_qs), std::nullopt);
    EXPECT_EQ(all,
              (QList<CookieBrowser>{CookieBrowser::none, CookieBrowser::chrome, CookieBrowser::safari,
                                    CookieBrowser::edge, CookieBrowser::brave, CookieBrowser::firefox,
                                    CookieBrowser::vivaldi, CookieBrowser::opera, CookieBrowser::chromium}));
    const QStringList raws{u"none"_qs,  u"chrome"_qs,  u"safari"_qs, u"edge"_qs,    u"brave"_qs,
                           u"firefox"_qs, u"vivaldi"_qs, u"opera"_qs,  u"chromium"_qs};
    for (qsizetype i = 0; i < raws.size(); ++i)
        EXPECT_EQ(rawValue(all[i]), raws[i]);
    EXPECT_EQ(CookieBrowsers::ytDlpName(CookieBrowser::none), std::nullopt);

    EXPECT_EQ(CookieBrowsers::selectable(),
              (QList<CookieBrowser>{CookieBrowser::none, CookieBrowser::chrome, CookieBrowser::chromium,
                                    CookieBrowser::firefox}));
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::none), u"不使用"_qs);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::safari), u"Safari"_qs);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::edge), u"Edge"_qs);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::chromium), u"Chromium"_qs);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::firefox), u"Firefox"_qs);
    EXPECT_EQ(CookieBrowsers::ytDlpName(CookieBrowser::chromium), u"chromium"_qs);
}

TEST(CookieBrowser, LastUsedStartsAsNone)
{
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::none);
    CookieBrowsers::setLastUsed(CookieBrowser::vivaldi);
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::vivaldi);
    CookieBrowsers::setLastUsed(CookieBrowser::none);
}

TEST(AutomationChoice, RawValues)
{
    for (AutomationChoice c : {AutomationChoice::unknown, AutomationChoice::allowed, AutomationChoice::declined})
        EXPECT_EQ(automationChoiceFromRaw(rawValue(c)), c);
    EXPECT_EQ(rawValue(AutomationChoice::declined), u"declined"_qs);
    EXPECT_EQ(automationChoiceFromRaw(u"Allowed"_qs), std::nullopt);
    EXPECT_EQ(automationChoiceFromRaw(u""_qs), std::nullopt);
    EXPECT_EQ(automationChoiceFromRaw(u"AutomationChoice::allowed"_qs), std::nullopt);
    EXPECT_EQ(rawValue(AutomationChoice::unknown), u"unknown"_qs);
    EXPECT_EQ(rawValue(AutomationChoice::allowed), u"allowed"_qs);
}

/*
 * Pins the fixed tables behind the browser and automation choices: the raw texts, the titles, the
 * names for yt-dlp, and the match from a bundle identifier to a browser. The raw texts matter
 * most, because the settings store keeps them and a changed spelling would make an earlier choice
 * unreadable. Parsing is therefore tested both as a round trip and against literal strings. The
 * last-used browser is process-wide state, which its test hands back as none.
 */
#include "settings/AutomationChoice.h"
#include "settings/CookieBrowser.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Matching ignores case and accepts longer identifiers, so com.google.chrome.canary gives chrome.
// The prefix for firefox reaches past "org.mozilla": that text alone gives none, while
// org.mozilla.anything matches. Chromium's identifier gives none although the enum has a chromium
// value.
TEST(CookieBrowser, ForBundleByCaseInsensitivePrefix)
{
    const struct
    {
        // An absent identifier and an empty one are separate inputs, and both must give none.
        std::optional<QString> id;
        CookieBrowser gives;
    } cases[] = {
        {std::nullopt, CookieBrowser::none},
        {u""_s, CookieBrowser::none},
        {u"com.example.browser"_s, CookieBrowser::none},
        {u"com.Google.Chrome"_s, CookieBrowser::chrome},
        {u"com.google.chrome.canary"_s, CookieBrowser::chrome},
        {u"com.apple.SafariTechnologyPreview"_s, CookieBrowser::safari},
        {u"com.microsoft.edgemac.Dev"_s, CookieBrowser::edge},
        {u"com.brave.Browser"_s, CookieBrowser::brave},
        {u"org.mozilla.firefox"_s, CookieBrowser::firefox},
        {u"org.mozilla.anything"_s, CookieBrowser::firefox},
        {u"org.mozilla"_s, CookieBrowser::none},
        {u"com.vivaldi.Vivaldi"_s, CookieBrowser::vivaldi},
        {u"com.operasoftware.Opera"_s, CookieBrowser::opera},
        {u"org.chromium.Chromium"_s, CookieBrowser::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CookieBrowsers::forBundle(c.id), c.gives) << c.id.value_or(u"(absent)"_s).toStdString();
}

TEST(CookieBrowser, CasesTitlesAndYtDlpNames)
{
    const QList<CookieBrowser> all = CookieBrowsers::all();
    ASSERT_EQ(all.size(), 9);
    for (CookieBrowser b : all) {
        // The round trip shows only that both directions agree; the literal texts further down fix
        // the actual spelling.
        EXPECT_EQ(cookieBrowserFromRaw(rawValue(b)), b);
        // none is left out because it has no yt-dlp name: ytDlpName() gives nullopt for it.
        if (b != CookieBrowser::none) {
            EXPECT_EQ(CookieBrowsers::ytDlpName(b), rawValue(b));
        }
    }
    EXPECT_EQ(rawValue(all.first()), u"none"_s);
    EXPECT_EQ(rawValue(all.last()), u"chromium"_s);
    EXPECT_EQ(cookieBrowserFromRaw(u"safari"_s), CookieBrowser::safari) << "an older stored choice still loads";
    // Unlike bundle matching, raw texts must match exactly. A different case, a qualified enum
    // name, or a number such as 2, safari's position in all(), is refused.
    EXPECT_EQ(cookieBrowserFromRaw(u"Safari"_s), std::nullopt);
    EXPECT_EQ(cookieBrowserFromRaw(u"CookieBrowser::safari"_s), std::nullopt);
    EXPECT_EQ(cookieBrowserFromRaw(u"2"_s), std::nullopt);
    EXPECT_EQ(all,
              (QList<CookieBrowser>{CookieBrowser::none, CookieBrowser::chrome, CookieBrowser::safari,
                                    CookieBrowser::edge, CookieBrowser::brave, CookieBrowser::firefox,
                                    CookieBrowser::vivaldi, CookieBrowser::opera, CookieBrowser::chromium}));
    // Runs parallel to all(), so a new browser must be added at the same position in both lists.
    const QStringList raws{u"none"_s,    u"chrome"_s,  u"safari"_s, u"edge"_s,    u"brave"_s,
                           u"firefox"_s, u"vivaldi"_s, u"opera"_s,  u"chromium"_s};
    for (qsizetype i = 0; i < raws.size(); ++i)
        EXPECT_EQ(rawValue(all[i]), raws[i]);
    EXPECT_EQ(CookieBrowsers::ytDlpName(CookieBrowser::none), std::nullopt);

    // A shorter list than all(): safari, for one, still loads from a store but is not offered as a
    // new choice.
    EXPECT_EQ(CookieBrowsers::selectable(),
              (QList<CookieBrowser>{CookieBrowser::none, CookieBrowser::chrome, CookieBrowser::chromium,
                                    CookieBrowser::firefox}));
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::none), u"不使用"_s);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::safari), u"Safari"_s);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::edge), u"Edge"_s);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::chromium), u"Chromium"_s);
    EXPECT_EQ(CookieBrowsers::title(CookieBrowser::firefox), u"Firefox"_s);
    EXPECT_EQ(CookieBrowsers::ytDlpName(CookieBrowser::chromium), u"chromium"_s);
}

// Holds only if no earlier test in the same process left a browser set, which is why the last line
// puts none back.
TEST(CookieBrowser, LastUsedStartsAsNone)
{
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::none);
    CookieBrowsers::setLastUsed(CookieBrowser::vivaldi);
    EXPECT_EQ(CookieBrowsers::lastUsed(), CookieBrowser::vivaldi);
    CookieBrowsers::setLastUsed(CookieBrowser::none);
}

TEST(AutomationChoice, RawValues)
{
    // A round trip alone would still pass if two spellings were swapped, so each text is also
    // compared with a literal below.
    for (AutomationChoice c : {AutomationChoice::unknown, AutomationChoice::allowed, AutomationChoice::declined})
        EXPECT_EQ(automationChoiceFromRaw(rawValue(c)), c);
    EXPECT_EQ(rawValue(AutomationChoice::declined), u"declined"_s);
    EXPECT_EQ(automationChoiceFromRaw(u"Allowed"_s), std::nullopt);
    EXPECT_EQ(automationChoiceFromRaw(u""_s), std::nullopt);
    EXPECT_EQ(automationChoiceFromRaw(u"AutomationChoice::allowed"_s), std::nullopt);
    EXPECT_EQ(rawValue(AutomationChoice::unknown), u"unknown"_s);
    EXPECT_EQ(rawValue(AutomationChoice::allowed), u"allowed"_s);
}

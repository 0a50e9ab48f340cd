#include "FakeAXTree.h"

#include "hover/Browsers.h"
#include "hover/Coordinates.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using Entry = FakeAXTree::Entry;

TEST(Browsers, Family)
{
    struct Case
    {
        std::optional<QString> id;
        std::optional<BrowserFamily> family;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {u"COM.APPLE.SAFARI"_s, BrowserFamily::safari},
        {u"com.apple.SafariTechnologyPreview"_s, BrowserFamily::safari},
        {u"com.apple.safari.helper"_s, std::nullopt},
        {u"com.kagi.kagimacOS"_s, BrowserFamily::axOnly},
        {u"org.mozilla.firefox"_s, BrowserFamily::axOnly},
        {u"org.mozilla.nightly"_s, BrowserFamily::axOnly},
        {u"com.google.Chrome"_s, BrowserFamily::chromium},
        {u"com.google.Chrome.dev"_s, BrowserFamily::chromium},
        {u"org.chromium.Chromium"_s, BrowserFamily::chromium},
        {u"com.vivaldi.Vivaldi"_s, BrowserFamily::chromium},
        {u"com.brave.Browser.nightly"_s, BrowserFamily::chromium},
        {u"com.microsoft.VSCode"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Browsers::family(c.id), c.family) << c.id.value_or(u"<none>"_s).toStdString();
}

TEST(Coordinates, ConversionsBetweenTheTwoSpaces)
{
    EXPECT_EQ(Coordinates::appKitRect(QRectF(100, 50, 300, 200), 900), QRectF(100, 650, 300, 200));
    EXPECT_EQ(Coordinates::axPoint(QPointF(100, 650), 900), QPointF(100, 250));
    // Without a GUI application there is no screen.
    EXPECT_EQ(Coordinates::primaryTop(), 0);
    EXPECT_EQ(Coordinates::primaryScreenSize(), std::nullopt);
    EXPECT_EQ(Coordinates::axPoint(QPointF(10, 20)), QPointF(10, -20));
    // Each direction undoes the other.
    const QRectF r(12, 34, 56, 78);
    EXPECT_EQ(Coordinates::axRect(Coordinates::appKitRect(r)), r);
}

TEST(AXHelper, NodeAndFrameRules)
{
    FakeAXTree t;
    struct Case
    {
        const char *what;
        Entry entry;
        std::optional<QRectF> frame;
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"half a point wide", Entry{u"AXImage"_s, {}, QRectF(0, 0, 0.5, 20)}, std::nullopt, std::nullopt},
        {"one by one", Entry{u"AXImage"_s, {}, QRectF(3, 4, 1, 1)}, QRectF(3, 4, 1, 1), std::nullopt},
        {"zero high", Entry{u"AXImage"_s, {}, QRectF(3, 4, 10, 0)}, std::nullopt, std::nullopt},
        {"empty title wins over the description",
         Entry{u"AXImage"_s, {}, {}, u""_s, {}, {}, {}, {}, u"a description"_s}, std::nullopt, u""_s},
        {"no title: the description", Entry{u"AXImage"_s, {}, {}, std::nullopt, {}, {}, {}, {}, u"a description"_s},
         std::nullopt, u"a description"_s},
    };
    for (const Case &c : cases) {
        const AXNode n = t.node(t.el(t.add(-1, c.entry)));
        EXPECT_EQ(n.frame, c.frame) << c.what;
        EXPECT_EQ(n.title, c.title) << c.what;
    }
    const AXNode full = t.node(t.el(t.add(-1,
                                          Entry{u"AXLink"_s, u"https://a.example/"_s, QRectF(1, 2, 3, 4), u"T"_s,
                                                u"c1 c2"_s, u"id1"_s, u"AXSub"_s, u"link"_s})));
    EXPECT_EQ(full,
              (AXNode{u"AXLink"_s, u"AXSub"_s, u"link"_s, u"c1 c2"_s, u"https://a.example/"_s, u"T"_s,
                      QRectF(1, 2, 3, 4), u"id1"_s}));
}

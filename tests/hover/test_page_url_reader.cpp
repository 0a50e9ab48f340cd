#include "FakeAXTree.h"

#include "hover/PageURLReader.h"

#include <gtest/gtest.h>

using Entry = FakeAXTree::Entry;
using namespace std::chrono_literals;

namespace {

Entry webArea(std::optional<QString> url, std::optional<QString> document = std::nullopt)
{
    Entry e{u"AXWebArea"_qs, std::move(url)};
    if (document)
        e.more.insert(u"AXDocument"_qs, *document);
    return e;
}

Entry field(QString description, QString value, QString role = u"AXTextField"_qs)
{
    Entry e{std::move(role)};
    e.description = std::move(description);
    e.more.insert(u"AXValue"_qs, std::move(value));
    return e;
}

struct Browser {
    FakeAXTree tree;
    int app = -1;
    int window = -1;
    PageURLReader::Clock::time_point clock{std::chrono::seconds(1000)};
    PageURLReader reader{tree, [this] { return clock; }};
    Browser()
    {
        app = tree.add(-1, Entry{u"AXApplication"_qs});
        window = tree.add(app, Entry{u"AXWindow"_qs});
        tree.apps.insert(42, app);
        tree.focusedWindow.insert(app, window);
    }
    void refresh() { reader.refresh(42, u"Chromium"_qs, BrowserFamily::chromium, AutomationChoice::allowed, true); }
};

} // namespace

TEST(PageURLReader, SearchesTheTree)
{
    struct Case {
        const char *what;
        QList<Entry> path;  // each entry the child of the one before, below the window
        std::optional<QString> want;
    };
    const Case cases[] = {
        {"web area address", {Entry{u"AXGroup"_qs}, webArea(u"https://a.example/x"_qs)}, u"https://a.example/x"_qs},
        {"document address when the area's own is not http",
         {webArea(u"about:blank"_qs, u"http://b.example/"_qs)}, u"http://b.example/"_qs},
        {"non-http area: the search goes on below it",
         {webArea(u"chrome://newtab"_qs), webArea(u"https://inner.example/"_qs)}, u"https://inner.example/"_qs},
        {"address field with a host name", {field(u"Address and search bar"_qs, u" example.org/path \n"_qs)},
         u"https://example.org/path"_qs},
        {"address field with a full address", {field(u"網址"_qs, u"http://c.example/"_qs, u"AXComboBox"_qs)},
         u"http://c.example/"_qs},
        {"search phrase", {field(u"Search"_qs, u"cats and dogs.gif"_qs)}, std::nullopt},
        {"field that is no address field", {field(u"Name"_qs, u"example.org"_qs)}, std::nullopt},
        {"too deep",
         {Entry{u"AXGroup"_qs}, Entry{u"AXGroup"_qs}, Entry{u"AXGroup"_qs}, Entry{u"AXGroup"_qs},
          Entry{u"AXGroup"_qs}, Entry{u"AXGroup"_qs}, Entry{u"AXGroup"_qs}, webArea(u"https://deep.example/"_qs)},
         std::nullopt},
    };
    for (const Case &c : cases) {
        Browser b;
        int parent = b.window;
        for (const Entry &e : c.path)
            parent = b.tree.add(parent, e);
        EXPECT_EQ(b.reader.search(b.tree.el(b.window)), c.want) << c.what;
    }
    // Only the first 30 children of an element are looked at.
    Browser b;
    for (int i = 0; i < 30; ++i)
        b.tree.add(b.window, Entry{u"AXGroup"_qs});
    b.tree.add(b.window, webArea(u"https://late.example/"_qs));
    EXPECT_EQ(b.reader.search(b.tree.el(b.window)), std::nullopt);
}

TEST(PageURLReader, ThePagesOwnAddressBeatsTheAddressField)
{
    // Chromium's shape: the toolbar with its address field comes before the
    // page, and the field hides "http://" and "www.". Without a page address
    // anywhere, the first address field answers.
    const struct {
        QString page;
        std::optional<QString> want;
    } cases[] = {
        {u"http://www.example.test/index.html"_qs, u"http://www.example.test/index.html"_qs},
        {u"chrome://newtab/"_qs, u"https://example.test/index.html"_qs},
    };
    for (const auto &c : cases) {
        Browser b;
        const int toolbar = b.tree.add(b.window, Entry{u"AXToolbar"_qs});
        b.tree.add(toolbar, field(u"Address and search bar"_qs, u"example.test/index.html"_qs));
        b.tree.add(toolbar, field(u"Search"_qs, u"other.test"_qs));
        const int content = b.tree.add(b.window, Entry{u"AXGroup"_qs});
        b.tree.add(content, webArea(c.page));
        EXPECT_EQ(b.reader.search(b.tree.el(b.window)), c.want) << c.page.toStdString();
    }
}

TEST(PageURLReader, CacheWindows)
{
    Browser b;
    b.tree.add(b.window, webArea(u"https://one.example/"_qs));
    EXPECT_EQ(b.reader.cached(42), std::nullopt);
    b.refresh();
    EXPECT_EQ(b.reader.cached(42), u"https://one.example/"_qs);
    EXPECT_EQ(b.reader.cached(43), std::nullopt);
    b.clock += 1900ms;
    EXPECT_EQ(b.reader.cached(42), u"https://one.example/"_qs);
    b.clock += 100ms;
    EXPECT_EQ(b.reader.cached(42), std::nullopt);

    // Within 1.5 s of a successful read nothing is read again; after it the
    // tree is read anew.
    Browser s;
    s.tree.add(s.window, webArea(u"https://one.example/"_qs));
    s.refresh();
    const int reads = s.tree.attributeReads;
    s.clock += 1400ms;
    s.refresh();
    EXPECT_EQ(s.tree.attributeReads, reads);
    s.clock += 100ms;
    s.refresh();
    EXPECT_GT(s.tree.attributeReads, reads);
}

TEST(PageURLReader, FailedReadsKeepTheCacheAndWindowsAreAFallback)
{
    Browser b;
    b.tree.add(b.window, webArea(u"https://one.example/"_qs));
    b.refresh();
    // The focused window now shows nothing readable: the cache stays.
    const int empty = b.tree.add(b.app, Entry{u"AXWindow"_qs});
    b.tree.focusedWindow.insert(b.app, empty);
    b.clock += 1600ms;
    b.refresh();
    EXPECT_EQ(b.reader.cached(42), u"https://one.example/"_qs);

    // Without a focused window the first window is searched.
    Browser w;
    w.tree.focusedWindow.clear();
    w.tree.add(w.window, webArea(u"https://first.example/"_qs));
    w.refresh();
    EXPECT_EQ(w.reader.cached(42), u"https://first.example/"_qs);

    // A process that is not on the bus gives nothing.
    w.reader.refresh(7, u"Other"_qs, BrowserFamily::safari, AutomationChoice::allowed, true);
    EXPECT_EQ(w.reader.cached(7), std::nullopt);
}

TEST(PageURLReader, AddressFieldTextAndAppleEvents)
{
    struct Case {
        QString value;
        std::optional<QString> want;
    };
    const Case cases[] = {
        {u"https://a.example/p?q=1"_qs, u"https://a.example/p?q=1"_qs},
        {u"  youtube.com/watch?v=x  "_qs, u"https://youtube.com/watch?v=x"_qs},
        {u"two words.com"_qs, std::nullopt},
        {u"localhost"_qs, std::nullopt},
        {u""_qs, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageURLReader::omnibox(c.value), c.want) << c.value.toStdString();
    for (const auto family : {BrowserFamily::safari, BrowserFamily::chromium, BrowserFamily::axOnly})
        EXPECT_EQ(PageURLReader::appleScriptURL(u"Safari \"\\"_qs, family), std::nullopt);
}

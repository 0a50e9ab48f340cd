/*
 * Checks how PageURLReader finds a page address in an accessibility tree, and when it reads again
 * or keeps what it has, using a tree built in memory and a clock the tests step by hand. Some
 * tests call search on a window element and look at its answer; others call refresh for a process
 * and then ask cached for the address. The tree has to be filled, and the clock moved past the
 * earlier read, before the refresh that is meant to see the change.
 */
#include "FakeAXTree.h"

#include "hover/PageURLReader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using Entry = FakeAXTree::Entry;
using namespace std::chrono_literals;

namespace {

// The document address is inserted only when given, so an area built without one has no AXDocument
// attribute at all, which differs from having an empty one.
Entry webArea(std::optional<QString> url, std::optional<QString> document = std::nullopt)
{
    Entry e{u"AXWebArea"_s, std::move(url)};
    if (document)
        e.more.insert(u"AXDocument"_s, *document);
    return e;
}

// The description is what makes a field count as an address field, and AXValue holds the text that
// is turned into an address; the role can be changed because a combo box has to work as well.
Entry field(QString description, QString value, QString role = u"AXTextField"_s)
{
    Entry e{std::move(role)};
    e.description = std::move(description);
    e.more.insert(u"AXValue"_s, std::move(value));
    return e;
}

// One application with one focused window, and a reader on top. The reader's clock lambda captures
// this, so a Browser must stay where it was built: a copy's reader would go on reading the first
// object's clock.
struct Browser
{
    FakeAXTree tree;
    int app = -1;
    int window = -1;
    PageURLReader::Clock::time_point clock{std::chrono::seconds(1000)};
    PageURLReader reader{tree, [this] { return clock; }};
    Browser()
    {
        app = tree.add(-1, Entry{u"AXApplication"_s});
        window = tree.add(app, Entry{u"AXWindow"_s});
        // Process 42 leads to the application and the application to its focused window; refresh
        // follows these two maps, so tests change them to steer which window is read.
        tree.apps.insert(42, app);
        tree.focusedWindow.insert(app, window);
    }
    void refresh() { reader.refresh(42, u"Chromium"_s, BrowserFamily::chromium, AutomationChoice::allowed, true); }
};

} // namespace

TEST(PageURLReader, SearchesTheTree)
{
    struct Case
    {
        const char *what;
        QList<Entry> path; // each entry the child of the one before, below the window
        std::optional<QString> want;
    };
    // In the last case seven nested groups put the web area eight levels below the window, and the
    // search gives up before it gets there.
    const Case cases[] = {
        {"web area address", {Entry{u"AXGroup"_s}, webArea(u"https://a.example/x"_s)}, u"https://a.example/x"_s},
        {"document address when the area's own is not http",
         {webArea(u"about:blank"_s, u"http://b.example/"_s)},
         u"http://b.example/"_s},
        {"non-http area: the search goes on below it",
         {webArea(u"chrome://newtab"_s), webArea(u"https://inner.example/"_s)},
         u"https://inner.example/"_s},
        {"address field with a host name",
         {field(u"Address and search bar"_s, u" example.org/path \n"_s)},
         u"https://example.org/path"_s},
        {"address field with a full address",
         {field(u"網址"_s, u"http://c.example/"_s, u"AXComboBox"_s)},
         u"http://c.example/"_s},
        {"search phrase", {field(u"Search"_s, u"cats and dogs.gif"_s)}, std::nullopt},
        {"field that is no address field", {field(u"Name"_s, u"example.org"_s)}, std::nullopt},
        {"too deep",
         {Entry{u"AXGroup"_s}, Entry{u"AXGroup"_s}, Entry{u"AXGroup"_s}, Entry{u"AXGroup"_s}, Entry{u"AXGroup"_s},
          Entry{u"AXGroup"_s}, Entry{u"AXGroup"_s}, webArea(u"https://deep.example/"_s)},
         std::nullopt},
    };
    for (const Case &c : cases) {
        Browser b;
        // Each entry becomes the parent of the next, so the path turns into a single branch
        // hanging from the window.
        int parent = b.window;
        for (const Entry &e : c.path)
            parent = b.tree.add(parent, e);
        EXPECT_EQ(b.reader.search(b.tree.el(b.window)), c.want) << c.what;
    }
    // Only the first 30 children of an element are looked at.
    Browser b;
    // Thirty empty groups use up the whole allowance, which makes the web area added next the 31st
    // child.
    for (int i = 0; i < 30; ++i)
        b.tree.add(b.window, Entry{u"AXGroup"_s});
    b.tree.add(b.window, webArea(u"https://late.example/"_s));
    EXPECT_EQ(b.reader.search(b.tree.el(b.window)), std::nullopt);
}

TEST(PageURLReader, ThePagesOwnAddressBeatsTheAddressField)
{
    // Chromium's shape: the toolbar with its address field comes before the
    // page, and the field hides "http://" and "www.". Without a page address
    // anywhere, the first address field answers.
    const struct
    {
        QString page;
        std::optional<QString> want;
    } cases[] = {
        {u"http://www.example.test/index.html"_s, u"http://www.example.test/index.html"_s},
        {u"chrome://newtab/"_s, u"https://example.test/index.html"_s},
    };
    for (const auto &c : cases) {
        Browser b;
        const int toolbar = b.tree.add(b.window, Entry{u"AXToolbar"_s});
        b.tree.add(toolbar, field(u"Address and search bar"_s, u"example.test/index.html"_s));
        b.tree.add(toolbar, field(u"Search"_s, u"other.test"_s));
        const int content = b.tree.add(b.window, Entry{u"AXGroup"_s});
        b.tree.add(content, webArea(c.page));
        EXPECT_EQ(b.reader.search(b.tree.el(b.window)), c.want) << c.page.toStdString();
    }
}

TEST(PageURLReader, CacheWindows)
{
    Browser b;
    b.tree.add(b.window, webArea(u"https://one.example/"_s));
    EXPECT_EQ(b.reader.cached(42), std::nullopt);
    b.refresh();
    EXPECT_EQ(b.reader.cached(42), u"https://one.example/"_s);
    EXPECT_EQ(b.reader.cached(43), std::nullopt);
    // At 1.9 s the address is still given; the next step makes it exactly 2.0 s, which already
    // counts as expired.
    b.clock += 1900ms;
    EXPECT_EQ(b.reader.cached(42), u"https://one.example/"_s);
    b.clock += 100ms;
    EXPECT_EQ(b.reader.cached(42), std::nullopt);

    // Within 1.5 s of a successful read nothing is read again; after it the
    // tree is read anew.
    Browser s;
    s.tree.add(s.window, webArea(u"https://one.example/"_s));
    s.refresh();
    // The tree does not change, so the address would be the same either way; only the count of
    // attribute reads tells whether a refresh went to the tree. It holds still at 1.4 s and grows
    // at exactly 1.5 s.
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
    b.tree.add(b.window, webArea(u"https://one.example/"_s));
    b.refresh();
    // The focused window now shows nothing readable: the cache stays.
    const int empty = b.tree.add(b.app, Entry{u"AXWindow"_s});
    b.tree.focusedWindow.insert(b.app, empty);
    // 1.6 s is past the 1.5 s in which a refresh reads nothing, so the empty window really is
    // read, yet short of the 2 s after which the old address would have expired anyway.
    b.clock += 1600ms;
    b.refresh();
    EXPECT_EQ(b.reader.cached(42), u"https://one.example/"_s);

    // Without a focused window the first window is searched.
    Browser w;
    // The window stays a child of the application, so it can still be reached without the focus
    // entry.
    w.tree.focusedWindow.clear();
    w.tree.add(w.window, webArea(u"https://first.example/"_s));
    w.refresh();
    EXPECT_EQ(w.reader.cached(42), u"https://first.example/"_s);

    // A process that is not on the bus gives nothing.
    w.reader.refresh(7, u"Other"_s, BrowserFamily::safari, AutomationChoice::allowed, true);
    EXPECT_EQ(w.reader.cached(7), std::nullopt);
}

TEST(PageURLReader, AddressFieldTextAndAppleEvents)
{
    struct Case
    {
        QString value;
        std::optional<QString> want;
    };
    const Case cases[] = {
        {u"https://a.example/p?q=1"_s, u"https://a.example/p?q=1"_s},
        {u"  youtube.com/watch?v=x  "_s, u"https://youtube.com/watch?v=x"_s},
        {u"two words.com"_s, std::nullopt},
        {u"localhost"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageURLReader::omnibox(c.value), c.want) << c.value.toStdString();
    // The name holds a quote and a backslash, the two characters that need escaping in an
    // AppleScript string; none of the families gives an address here.
    for (const auto family : {BrowserFamily::safari, BrowserFamily::chromium, BrowserFamily::axOnly})
        EXPECT_EQ(PageURLReader::appleScriptURL(u"Safari \"\\"_s, family), std::nullopt);
}

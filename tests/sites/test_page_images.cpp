/*
 * Checks how image addresses are gathered from a page and turned into records holding a main
 * address, candidate addresses, a width and a text. The first tests cover the steps underneath,
 * resolving an address and reading a srcset; those after them run collectPageImages on small pages
 * and one fixture, covering merging, filtering and order, and then largestVariant, which searches
 * such records for a given address. The last tests hold the scanners against regular expressions,
 * or against the URL parser, that define the expected reading. A change to a scanner must
 * therefore keep the odd matches of its pattern, not just the sensible ones.
 */
#include "sites/PageImages.h"
#include "sites/PlainAddress.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"
#include "sites/StyleImages.h"
#include "sites/TagAttributes.h"
#include "sites/TagScan.h"

#include <QFile>
#include <QSet>

#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteLogic::collectPageImages;
using SiteLogic::SrcsetEntry;

namespace {

// Relative addresses in the tests resolve against the /blog/ directory, so "a.jpg" becomes
// /blog/a.jpg while "/a.jpg" stays at the root.
const QString page = u"https://www.example.com/blog/post.html"_s;

QString url(const char *path) { return u"https://www.example.com"_s + QLatin1String(path); }

// Compares the main address only, not the candidates. The pointer refers into the caller's list,
// so keep that list in a variable and unchanged while using it; nullptr means no record matched.
const PageImage *findByURL(const QList<PageImage> &images, const QString &address)
{
    for (const PageImage &image : images) {
        if (image.url == address)
            return &image;
    }
    return nullptr;
}

QStringList urlsOf(const QList<PageImage> &images)
{
    QStringList out;
    for (const PageImage &image : images)
        out.append(image.url);
    return out;
}

} // namespace

TEST(PageImages, ResolveAddresses)
{
    // Relative results must pass the public test, so a private host in either the reference or the
    // page gives nullopt. Surrounding blanks are trimmed, and scheme and host come out in lower
    // case. The data: address and blank text give nullopt as well.
    const struct
    {
        const char *address;
        const char *base;
        std::optional<QString> expected;
    } cases[] = {
        // Absolute text is taken as it stands, even a private one: the image step tests it.
        {"http://192.168.1.1/a.jpg", "https://www.example.com/", u"http://192.168.1.1/a.jpg"_s},
        {"  https://cdn.example.com/a.jpg\n", "https://www.example.com/", u"https://cdn.example.com/a.jpg"_s},
        {"/img/a.jpg", "https://www.example.com/blog/post.html", u"https://www.example.com/img/a.jpg"_s},
        {"img/a.jpg", "https://www.example.com/blog/post.html", u"https://www.example.com/blog/img/a.jpg"_s},
        {"../a.jpg?w=2", "https://www.example.com/blog/x/post", u"https://www.example.com/blog/a.jpg?w=2"_s},
        {"//cdn.example.com/a.jpg", "http://www.example.com/", u"http://cdn.example.com/a.jpg"_s},
        {"HTTPS://CDN.Example.com/a.jpg", "https://www.example.com/", u"https://cdn.example.com/a.jpg"_s},
        {"//127.0.0.1/a.jpg", "https://www.example.com/", std::nullopt},
        {"/a.jpg", "http://localhost:8080/", std::nullopt},
        {"/a.jpg", "not a page", std::nullopt},
        {"data:image/gif;base64,R0lGOD", "https://www.example.com/", std::nullopt},
        {"  ", "https://www.example.com/", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLogic::resolve(QString::fromUtf8(c.address), QString::fromUtf8(c.base)), c.expected)
            << c.address << " on " << c.base;
}

// A reference that names its host, read from its text, resolves as the platform resolves it.
TEST(PageImages, NetworkPathReferencesResolveAsTheParse)
{
    // The plain forms are mixed with ones that parsing may rewrite or the public test may refuse:
    // dot segments, doubled slashes, upper case, ports, user names, fragments and local hosts.
    const char *const references[] = {
        "//cdn.example.com/photos/1/a.jpg",
        "//cdn.example.com",
        "//cdn.example.com/",
        "//cdn.example.com//a.jpg",
        "//cdn.example.com/a/./b.jpg",
        "//cdn.example.com/a/../b.jpg",
        "//cdn.example.com/a/.",
        "//cdn.example.com/a/..",
        "//cdn.example.com/a/.b/..c/b.jpg",
        "//cdn.example.com/a.jpg?w=2",
        "//cdn.example.com/a(1).jpg",
        "//cdn.example.com/a;b=c.jpg",
        "//cdn.example.com/a%20b.jpg",
        "//CDN.example.com/a.jpg",
        "//cdn.example.com:8080/a.jpg",
        "//user@cdn.example.com/a.jpg",
        "//localhost/a.jpg",
        "//127.0.0.1/a.jpg",
        "//cdn.example.com/a.jpg#top",
    };
    // Such a reference takes its scheme from the page, so the ftp page yields ftp addresses.
    const char *const pages[] = {"https://www.example.com/blog/post.html", "http://www.example.com/",
                                 "ftp://www.example.com/"};
    // This loop variable hides the page constant declared at the top.
    for (const char *page : pages) {
        const QUrl base(QString::fromUtf8(page));
        for (const char *reference : references) {
            const QString text = QString::fromUtf8(reference);
            // The expected text comes from QUrl itself, so any shortcut inside resolve has to give
            // the same encoded string, character for character.
            const QString parsed = base.resolved(QUrl(text, QUrl::TolerantMode)).toString(QUrl::FullyEncoded);
            const std::optional<QString> expected = SiteLogic::isPublicHTTPURL(parsed) ? std::optional(parsed)
                                                                                       : std::nullopt;
            EXPECT_EQ(SiteLogic::resolve(text, QString::fromUtf8(page)), expected) << reference << " on " << page;
        }
    }
}

TEST(PageImages, ParseSrcset)
{
    // Width 0 means not known: it stands for an x descriptor, no descriptor, a malformed number
    // such as 1.2.3w, and one too large to hold. A fraction is dropped, so 640.9w gives 640. An
    // entry whose address is refused disappears together with its width.
    const struct
    {
        const char *srcset;
        QList<SrcsetEntry> expected;
    } cases[] = {
        {"a.jpg 320w, b.jpg 640w", {{url("/blog/a.jpg"), 320}, {url("/blog/b.jpg"), 640}}},
        {"a.jpg 320w,b.jpg 640w,/c.jpg 1280w",
         {{url("/blog/a.jpg"), 320}, {url("/blog/b.jpg"), 640}, {url("/c.jpg"), 1280}}},
        {"\n  a.jpg 1x,\n  a@2x.jpg 2x", {{url("/blog/a.jpg"), 0}, {url("/blog/a@2x.jpg"), 0}}},
        {"a.jpg 640.9w, b.jpg 1.2.3w, c.jpg",
         {{url("/blog/a.jpg"), 640}, {url("/blog/b.jpg"), 0}, {url("/blog/c.jpg"), 0}}},
        {"a.jpg 99999999999999999999w", {{url("/blog/a.jpg"), 0}}},
        {"//127.0.0.1/a.jpg 320w, b.jpg 640w", {{url("/blog/b.jpg"), 640}}},
        {" , ", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLogic::parseSrcset(QString::fromUtf8(c.srcset), page), c.expected) << c.srcset;
}

TEST(PageImages, ImageTagVariants)
{
    // Three srcset widths and the first again in src: one record, srcset order,
    // then the larger variants of the first address.
    const auto images = collectPageImages(
        uR"(<p><img src="/p/photo_320x240.jpg" srcset="/p/photo_320x240.jpg 320w, /p/photo_640x480.jpg 640w,
            /p/photo_1280x960.jpg 1280w" alt="A photo"></p>)"_s,
        page);
    ASSERT_EQ(images.size(), 1);
    // The src address repeats the first srcset entry and is not stored twice. /p/photo.jpg is not
    // in the tag: it comes from removing _320x240 from the first address. The width is the largest
    // one stated, 1280, though the main address is the 320w entry.
    EXPECT_EQ(images[0],
              (PageImage{url("/p/photo_320x240.jpg"),
                         {url("/p/photo_320x240.jpg"), url("/p/photo_640x480.jpg"), url("/p/photo_1280x960.jpg"),
                          url("/p/photo.jpg")},
                         1280,
                         u"A photo"_s}));

    // Lazy-loading attributes in their fixed order, src last; a relative
    // address resolves against the page.
    const auto lazy = collectPageImages(
        uR"(<IMG SRC="data:image/gif;base64,R0lG" data-original="//cdn.example.com/b.jpg" DATA-SRC="/img/a.jpg">)"_s,
        page);
    ASSERT_EQ(lazy.size(), 1);
    // data-src comes before data-original although the tag has them the other way round, and the
    // data: address in SRC adds no candidate.
    EXPECT_EQ(lazy[0].candidates, (QStringList{url("/img/a.jpg"), u"https://cdn.example.com/b.jpg"_s}));
    EXPECT_EQ(lazy[0].width, 0);
}

TEST(PageImages, CandidateLimitAndIdentity)
{
    // Seven usable addresses: the record stores six and is known by the sixth.
    const auto images = collectPageImages(uR"(<img srcset="https://i.pinimg.com/236x/ab/cd/ef/0123abcd.jpg 236w,
            https://i.pinimg.com/474x/ab/cd/ef/0123abcd.jpg 474w, https://i.pinimg.com/736x/ab/cd/ef/0123abcd.jpg 736w">)"_s,
                                          page);
    ASSERT_EQ(images.size(), 1);
    const QString root = u"https://i.pinimg.com/"_s;
    const QString name = u"/ab/cd/ef/0123abcd."_s;
    // The three srcset entries come first, then the originals address with three extensions, which
    // fills the six places.
    EXPECT_EQ(images[0].candidates,
              (QStringList{root + u"236x"_s + name + u"jpg"_s, root + u"474x"_s + name + u"jpg"_s,
                           root + u"736x"_s + name + u"jpg"_s, root + u"originals"_s + name + u"jpg"_s,
                           root + u"originals"_s + name + u"png"_s, root + u"originals"_s + name + u"gif"_s}));
    // The identity is the last stored candidate, so changing the limit or the order of candidates
    // also changes which records count as the same picture.
    EXPECT_EQ(images[0].id(), root + u"originals"_s + name + u"gif"_s);
    // The width still comes from the srcset; the added originals addresses state none.
    EXPECT_EQ(images[0].width, 736);

    // With no candidates the identity falls back to the main address.
    EXPECT_EQ((PageImage{u"https://a/x.jpg"_s, {}, 0, {}}).id(), u"https://a/x.jpg"_s);
}

TEST(PageImages, WidthFilter)
{
    // The first image is dropped by the default minimum, since it states 50. In the last tag the
    // private entry leads the srcset, and the whole tag is dropped even though its other addresses
    // are public.
    const QString html = uR"(
        <img src="/small.jpg" width="50" alt="small">
        <img src="/unit.jpg" width="50px">
        <img src="/big.jpg" width=" 400">
        <img src="/wide.jpg" width="+400">
        <img src="/private.jpg" srcset="http://10.0.0.2/a.jpg 800w, https://cdn.example.com/a.jpg 400w">)"_s;
    const auto images = collectPageImages(html, page);
    // A width with a unit or blanks states none; a private first address adds nothing.
    const QStringList urls = urlsOf(images);
    // Stops the test here on a wrong count, since the lines below index the list and step past its
    // first element.
    ASSERT_EQ(urls.size(), 3);
    // Records are sorted widest first, and this is the only one with a known width. The other two
    // tie at 0, so they are compared as a set.
    EXPECT_EQ(urls[0], url("/wide.jpg"));
    EXPECT_EQ(images[0].width, 400);
    EXPECT_EQ(QSet<QString>(urls.begin() + 1, urls.end()), (QSet<QString>{url("/unit.jpg"), url("/big.jpg")}));

    // A minimum of 0 turns the width filter off, which brings the 50-wide image back.
    const auto all = collectPageImages(html, page, 0);
    ASSERT_NE(findByURL(all, url("/small.jpg")), nullptr);
    EXPECT_EQ(findByURL(all, url("/small.jpg"))->width, 50);
}

TEST(PageImages, StatedWidthText)
{
    struct Case
    {
        const char *width;
        qint64 expected;
    };
    // Read as the JSON reader reads a number written as text.
    const Case cases[] = {
        {"640", 640},
        {"+640", 640},
        {"-640", 0},
        {"0640", 640},
        {"99999999999999999999", std::numeric_limits<qint64>::max()},
        {"-99999999999999999999", 0},
        {"640.5", 0},
        {"\xef\xbc\x96\xef\xbc\x94\xef\xbc\x90", 0}, // full-width digits
        {"+", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        const QString html = u"<img src=\"/w.jpg\" width=\""_s + QString::fromUtf8(c.width) + u"\">"_s;
        // The minimum of 0 keeps the filter out of the way, so a wrong width shows up as a wrong
        // value and not as a missing record.
        const auto images = collectPageImages(html, page, 0);
        ASSERT_EQ(images.size(), 1) << c.width;
        EXPECT_EQ(images[0].width, c.expected) << c.width;
    }
}

TEST(PageImages, SamePictureMetTwice)
{
    // An image tag of unknown width, then a wider picture source of the same picture.
    const auto images = collectPageImages(uR"(<img src="https://cdn.example.com/a.jpg" alt="first">
        <picture><source srcset="https://cdn.example.com/a_800x600.jpg 800w"></picture>)"_s,
                                          page);
    ASSERT_EQ(images.size(), 1);
    // Removing _800x600 from the second address gives a.jpg, the identity of the first record, so
    // the two merge. The wider sighting supplies the addresses and the width, while the text of
    // the first stays.
    EXPECT_EQ(images[0],
              (PageImage{u"https://cdn.example.com/a_800x600.jpg"_s,
                         {u"https://cdn.example.com/a_800x600.jpg"_s, u"https://cdn.example.com/a.jpg"_s},
                         800,
                         u"first"_s}));

    // The wider sighting brings all its addresses, past the limit of a new record.
    QString srcset;
    // Builds b1.jpg 100w up to b6.jpg 600w, with a trailing comma so that a.jpg can follow as the
    // seventh entry. That is the address shared with the first tag, and it comes last in both
    // lists.
    for (int i = 1; i <= 6; ++i)
        srcset += u"https://cdn.example.com/b%1.jpg %2w, "_s.arg(i).arg(i * 100);
    const auto merged = collectPageImages(u"<img src=\"https://cdn.example.com/a.jpg\" alt=\"first\">"_s
                                              + u"<img srcset=\""_s + srcset
                                              + u"https://cdn.example.com/a.jpg 900w\">"_s,
                                          page);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].candidates.size(), 7);
    // The main address is the first in the srcset, not the widest: b1.jpg is listed at 100w while
    // the record's width is 900.
    EXPECT_EQ(merged[0].url, u"https://cdn.example.com/b1.jpg"_s);
    EXPECT_EQ(merged[0].width, 900);
    EXPECT_EQ(merged[0].alt, u"first"_s);

    // A narrower or equal sighting changes nothing.
    const auto kept = collectPageImages(uR"(<img src="https://cdn.example.com/a.jpg" width="500" alt="first">
        <img srcset="https://cdn.example.com/c.jpg 300w, https://cdn.example.com/a.jpg 500w" alt="second">)"_s,
                                        page);
    ASSERT_EQ(kept.size(), 1);
    // Both tags reach 500, a tie, so neither c.jpg nor the second text is taken over.
    EXPECT_EQ(kept[0],
              (PageImage{u"https://cdn.example.com/a.jpg"_s, {u"https://cdn.example.com/a.jpg"_s}, 500, u"first"_s}));
}

TEST(PageImages, SharingImageStylesAndLinks)
{
    // Each source of addresses has a case that is kept and most have one that is left out: the
    // relative url() in the style, the link to an ordinary page and the link to a private host add
    // nothing. A link counts by its extension in either case, or by a format named in its query.
    const QString html = uR"(<head><meta property="og:image" content="/share/cover.jpg">
        <style>.a{background:url( 'https://cdn.example.com/bg.png' )} .b{background:url(/rel/bg.png)}</style></head>
        <body><a href="/full/pic.JPG">full</a> <a class="x" href="/dl?format=webp&id=2">dl</a>
        <a href="/next.html">next</a> <a href="http://10.1.1.1/x.jpg">lan</a></body>)"_s;
    const auto images = collectPageImages(html, page);
    const QStringList urls = urlsOf(images);
    EXPECT_EQ(QSet<QString>(urls.begin(), urls.end()),
              (QSet<QString>{url("/share/cover.jpg"), u"https://cdn.example.com/bg.png"_s, url("/full/pic.JPG"),
                             url("/dl?format=webp&id=2")}));
    // An image found through a sharing tag has the property name as its text; one found through a
    // link has an empty text, not the link's words.
    EXPECT_EQ(findByURL(images, url("/share/cover.jpg"))->alt, u"og:image"_s);
    EXPECT_EQ(findByURL(images, url("/full/pic.JPG"))->alt, u""_s);

    // An image tag that stored the same picture first keeps its own text.
    const auto tagged = collectPageImages(
        uR"(<meta property="og:image" content="/share/cover.jpg"><img src="/share/cover.jpg" alt="Cover">)"_s, page);
    ASSERT_EQ(tagged.size(), 1);
    EXPECT_EQ(tagged[0].alt, u"Cover"_s);
}

TEST(PageImages, AltTextIsCut)
{
    // The text is 130 characters long and the cut leaves 120. Each character is one UTF-16 unit,
    // so this does not show how a pair would be cut.
    const QString longAlt = QString(130, u'字');
    const auto images = collectPageImages(u"<img src=\"/a.jpg\" alt=\""_s + longAlt + u"\">"_s, page);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].alt, QString(120, u'字'));
}

TEST(PageImages, ArticleFixture)
{
    // The directory macro must expand to a string literal, because it is joined to the path at
    // compile time.
    QFile file(QStringLiteral(VANDREL_FIXTURES_DIR "/pages/article.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    const QString site = u"https://www.travelnotes.example"_s;
    const QString cdn = u"https://cdn.travelnotes.example/photos/"_s;
    const auto images = collectPageImages(html, site + u"/2024/03/jiufen.html"_s);

    // The exact count matters for the set comparison below, since a set would hide a duplicate
    // record.
    ASSERT_EQ(images.size(), 11);
    // Widest first; the rest state no width and may come in any order.
    EXPECT_EQ(images[0].url, site + u"/uploads/2024/03/sea-view-wide.jpg"_s);
    EXPECT_EQ(images[0].width, 1800);
    EXPECT_EQ(images[1],
              (PageImage{cdn + u"jiufen-street_640x427.jpg"_s,
                         {cdn + u"jiufen-street_640x427.jpg"_s, cdn + u"jiufen-street_1024x683.jpg"_s,
                          cdn + u"jiufen-street_1600x1067.jpg"_s, cdn + u"jiufen-street.jpg"_s},
                         1600,
                         u"傍晚的九份老街，紅燈籠一盞盞亮起"_s}));
    EXPECT_EQ(images[2].url, site + u"/uploads/2024/03/teahouse.jpg"_s);
    EXPECT_EQ(images[2].width, 800);

    // Skips the three records with known widths, 1800, 1600 and 800, which leaves eight to compare
    // without regard to order.
    const QStringList rest = urlsOf(images).mid(3);
    EXPECT_EQ(QSet<QString>(rest.begin(), rest.end()),
              (QSet<QString>{cdn + u"taro-balls.jpg"_s, site + u"/uploads/2024/03/sea-view.jpg"_s,
                             site + u"/assets/icons/rss.png"_s, cdn + u"sea-view.webp"_s,
                             cdn + u"jiufen-cover_1200x630.jpg"_s, cdn + u"hero-banner.jpg"_s,
                             cdn + u"full/lantern-night.jpg"_s, site + u"/gallery/download?id=77&format=PNG"_s}));
    // The main address is the plain one, while the identity is the last candidate, here the @2x
    // file.
    EXPECT_EQ(findByURL(images, cdn + u"sea-view.webp"_s)->id(), cdn + u"sea-view@2x.webp"_s);
    EXPECT_EQ(findByURL(images, cdn + u"jiufen-cover_1200x630.jpg"_s)->alt, u"og:image"_s);
}

TEST(PageImages, LargestVariant)
{
    const QString html = uR"(
        <img src="https://cdn.example.com/photos/2024/1234567890_small.jpg" width="40"
             srcset="https://cdn.example.com/photos/2024/1234567890_large.jpg 1600w">
        <img src="https://cdn.example.com/other_300x200.jpg">)"_s;
    const QString large = u"https://cdn.example.com/photos/2024/1234567890_large.jpg"_s;
    const QString small = u"https://cdn.example.com/photos/2024/1234567890_small.jpg"_s;

    // A match puts the collected record's candidates first, then the variants of the given
    // address, without repeats. The thumb address shares 1234567890 with the first image, so it
    // gets large and small, then its own form without _120x90, then itself. The token 1234567 has
    // seven digits, one too few to match, and 9876543210 is long enough but is not on the page.
    const struct
    {
        QString address;
        QStringList expected;
    } cases[] = {
        // One of a collected image's candidates: its candidates, then the address's own variants.
        {u"https://cdn.example.com/other_300x200.jpg"_s,
         {u"https://cdn.example.com/other_300x200.jpg"_s, u"https://cdn.example.com/other.jpg"_s}},
        {small, {large, small}},
        // Shares a ten-digit token with the first image.
        {u"https://img.example.net/t/1234567890_thumb_120x90.jpg"_s,
         {large, small, u"https://img.example.net/t/1234567890_thumb.jpg"_s,
          u"https://img.example.net/t/1234567890_thumb_120x90.jpg"_s}},
        // No shared token of eight or more characters.
        {u"https://img.example.net/t/1234567_120x90.jpg"_s,
         {u"https://img.example.net/t/1234567.jpg"_s, u"https://img.example.net/t/1234567_120x90.jpg"_s}},
        {u"https://img.example.net/t/9876543210.jpg"_s, {u"https://img.example.net/t/9876543210.jpg"_s}},
        {u"https://img.example.net/plain.jpg"_s, {u"https://img.example.net/plain.jpg"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLogic::largestVariant(html, c.address, page), c.expected) << c.address.toStdString();
}

TEST(PageImages, TagScanFindsWhatAGlobalSearchFinds)
{
    const QString img = u"<img\\b[^>]*>"_s;
    const QString source = u"<source\\b[^>]*>"_s;
    // The greedy part prefers the last href in a tag but steps back when that one is empty, so
    // href="b.png" href="" still gives b.png. The value may contain ">", so it can run past the
    // end of the tag.
    const QString link = u"<a\\b[^>]*href=[\"']([^\"']+)[\"']"_s;
    // Results come back in the order of registration: img, source, then links. The same scan runs
    // over every page, so a run must leave nothing behind that alters the next.
    TagScan scan;
    scan.addTag(u"img"_s);
    scan.addTag(u"source"_s);
    scan.addQuotedValue(u"a"_s, u"href"_s);
    // The bytes c5 bf are the long s, U+017F, which case folding treats as an s, so comparing
    // ASCII letters alone is not enough.
    const char *pages[] = {
        "<IMG SRC=a.jpg><imgx><img>",
        // A tag inside another's attribute text, and one left open at the end.
        "<img alt='<source srcset=x.jpg>'><source srcset='y.jpg'> <img src=z",
        "<\xc5\xbfOURCE srcset='s.jpg'><sourcex>",
        // A link whose value runs past the tag's end, and one with two href attributes.
        "<a href='x.jpg>still'>t</a><a title=x href=\"\" href=\"b.png\"><article href='no'>",
        "<a\nhref='c.jpg'><a href=nope><A HREF='d.gif'",
        "<a href=\"b.png\" href=\"\">x</a><a data-href='e.jpg' href='f.jpg' rel=x><a\xc3\xa4 href='g.jpg'>",
        "",
        "<",
    };
    for (const char *page : pages) {
        const QString html = QString::fromUtf8(page);
        const auto found = scan.run(html);
        ASSERT_EQ(found.size(), 3);
        EXPECT_EQ(found[0], RE::all(img, html, RE::caseInsensitive)) << page;
        EXPECT_EQ(found[1], RE::all(source, html, RE::caseInsensitive)) << page;
        EXPECT_EQ(found[2], RE::all(link, html, RE::caseInsensitive)) << page;
    }
}

TEST(PageImages, TagAttributesReadAsTheAttributePattern)
{
    // One literal is split after \xa0 because a hex escape takes in every hex digit that follows,
    // and the "a" of alt would become part of it. In the second tag, src reads as in.jpg, found
    // inside the alt value after a blank, and width has no closing quote, so it has no value.
    const char *tags[] = {
        "<img src=\"a.jpg\" SRCSET='b.jpg 2x' data-src = \"c.jpg\" alt=\"\">",
        // A name glued to another, inside another value, unquoted or left open.
        "<img data-src=\"x.jpg\" alt=\"say src='in.jpg' here\" src=plain.jpg width=\"50",
        "<img\tsrc\n=\n'tab.jpg'\xc2\xa0"
        "alt='nbsp before' \xc5\xbfrc='long-s.jpg'>",
        "<img alt=\"it's\" src=\"q'uote.jpg\">",
        "<img src=\"\">",
        "<img srcset=>",
        // A letter outside the basic plane, which folds as a pair of code units.
        "<img \xf0\x90\x90\x80 src=\"deseret.jpg\">",
        // A name at the very start, names glued before an "=", an "=" with no value, several in a row.
        "src='first.jpg' alt=x=y",
        "<img xsrc='no.jpg' src = = 'no2.jpg' alt==\"\" src\t\t= 'yes.jpg' width='=' =",
        "= src='after-eq.jpg'",
    };
    // These names go into the pattern unescaped, so a name added here must not contain regular
    // expression metacharacters.
    const QString names[] = {u"src"_s, u"srcset"_s, u"data-src"_s, u"alt"_s, u"width"_s};
    for (const char *tag : tags) {
        const QString text = QString::fromUtf8(tag);
        const TagAttributes attributes(text);
        for (const QString &name : names) {
            // A name counts only at the start or after a blank, so data-src does not answer for
            // src. Either kind of quote ends the value: alt="it's" reads as "it".
            const auto m = RE::first(u"(?:^|\\s)"_s + name + u"\\s*=\\s*[\"']([^\"']*)[\"']"_s, text,
                                     RE::caseInsensitive);
            EXPECT_EQ(attributes.value(name), m ? std::optional<QString>(m->at(1)) : std::nullopt)
                << tag << " / " << name.toStdString();
        }
    }
}

TEST(PageImages, SrcsetScanReadsAsTheSrcsetPattern)
{
    const char *srcsets[] = {
        "a.jpg 320w, b.jpg 640w",
        "a.jpg 320w,b.jpg 640w,c.jpg",
        "\t a.jpg\n 1.5x ,b.jpg 640wide c.jpg 12 d.jpg .w",
        // Other scripts' digits and blanks, and a digit outside the basic plane.
        "a.jpg \xd9\xa6\xd9\xa4\xd9\xa0w\xc2\xa0"
        "b.jpg \xf0\x9d\x9f\x8e"
        "x c.jpg 640W",
        "   ",
        "",
    };
    for (const char *text : srcsets) {
        const QString srcset = QString::fromUtf8(text);
        QList<SrcsetMatch> expected;
        // The comma is no separator at this level: "a.jpg 320w,b.jpg 640w" gives a.jpg with 320w,
        // then ",b.jpg" with 640w. The match is case-sensitive, so 640W becomes an address of its
        // own. A match without a descriptor carries a null QChar as its unit.
        for (const QStringList &m : RE::all(u"\\s*(\\S+)(?:\\s+([\\d.]+)([wx]))?"_s, srcset))
            expected.append(SrcsetMatch{m[1], m[2], m[3].isEmpty() ? QChar() : m[3].at(0)});
        EXPECT_EQ(srcsetMatches(srcset), expected) << text;
    }
}

TEST(PageImages, StyleScanReadsAsTheStylePattern)
{
    const QString pattern = u"url\\(\\s*[\"']?(https?:[^)\"']+)[\"']?\\s*\\)"_s;
    const char *pages[] = {
        "a{background:url(https://c.example/a.jpg)} b{background: url( 'http://c.example/b.png' ) }",
        "url(\"https://c.example/q.jpg\"  )url(https:x\")url(https:)url(ftp://x)url(httpx:y)",
        // Runs left open: at the end, at a quote that no ")" follows, and starts inside them.
        "url(https://a url(https://b url(http://c",
        "url(https://a' x) url(https://b url(https://c')",
        "url(https://a\" \n\t)url(https://b\"x)url(https://c))",
        "url(\xc2\xa0https://nbsp.example/a.jpg\xc2\xa0)url(\"'https://two-quotes/x.jpg')",
        "url(https:ok)",
        "",
    };
    for (const char *text : pages) {
        const QString html = QString::fromUtf8(text);
        QStringList expected;
        for (const QStringList &m : RE::all(pattern, html))
            expected.append(m[1]);
        EXPECT_EQ(styleImageAddresses(html), expected) << text;
    }
}

// The plain reading may decline any text, but what it reads must be what the
// parse and the public test give.
TEST(PageImages, PlainAddressReadsAsTheParse)
{
    struct Case
    {
        const char *text;
        bool plain;
    };
    const Case cases[] = {
        {"https://cdn.travelnotes.example/photos/jiufen-street_640x427.jpg", true},
        {"http://img.example.net/a/b@2x.webp?w=640&h=480;q=80", true},
        {"https://example.com", true},
        {"https://example.com?x=1/2", true},
        {"https://sub-domain.example.org/(a)/b!$'*+,;=:~.jpg", true},
        {"https://a1.example/..//x/./y", true},
        // Declined: the parse may change it, or the public test may refuse it.
        {"https://Example.com/a.jpg", false},
        {"https://example.com./a.jpg", false},
        {"https://example..com/a.jpg", false},
        {"https://-example.com/a.jpg", false},
        {"https://example-.com/a.jpg", false},
        {"https://xn--nxasmq6b.com/a.jpg", false},
        {"https://ab--cd.com/a.jpg", false},
        {"https://example.com:443/a.jpg", false},
        {"https://user@example.com/a.jpg", false},
        {"https://example.com/a%20b.jpg", false},
        {"https://example.com/a.jpg#top", false},
        {"https://example.com/a b.jpg", false},
        {"https://example.com/a\\b.jpg", false},
        {"https://example.com/\xe5\x9c\x96.jpg", false},
        {"https://127.0.0.1/a.jpg", false},
        {"https://0x7f.1/a.jpg", false},
        {"https://2130706433/a.jpg", false},
        {"https://cafe.bad/a.jpg", false},
        {"https://localhost/a.jpg", false},
        {"https://printer.local/a.jpg", false},
        {"https://db.internal/a.jpg", false},
        {"https://app.localhost/a.jpg", false},
        {"https://example.com\\@evil.com/a.jpg", false},
        {"ftp://example.com/a.jpg", false},
        {"HTTPS://example.com/a.jpg", false},
        {"https:///a.jpg", false},
        {"https://", false},
        {"//example.com/a.jpg", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto plain = SiteLogic::plainPublicAddress(text);
        EXPECT_EQ(plain.has_value(), c.plain) << c.text;
        // A declined text has no reading to compare, so the checks below apply to accepted ones.
        if (!plain)
            continue;
        EXPECT_TRUE(SiteLogic::isPublicHTTPURL(text)) << c.text;
        const auto url = SiteLogic::parseURL(text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(plain->host.toString(), url->host().toLower()) << c.text;
        EXPECT_EQ(plain->path.toString(), url->path(QUrl::FullyDecoded)) << c.text;
    }
}

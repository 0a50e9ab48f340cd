#include "FakeAXTree.h"

#include "hover/HoverClassifier.h"
#include "hover/HoverClassifierSteps.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using Entry = FakeAXTree::Entry;
using HoverClassifier::classify;

namespace {

const QString watchURL = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s;
const QString newsPage = u"https://news.example.com/story"_s;
const QSizeF screen{1280, 800};

Entry group(QString dom = {}) { return Entry{u"AXGroup"_s, {}, {}, {}, std::move(dom)}; }
Entry link(QString url, std::optional<QRectF> frame = std::nullopt, std::optional<QString> title = std::nullopt)
{
    return Entry{u"AXLink"_s, std::move(url), frame, std::move(title)};
}
Entry image(std::optional<QString> url, QRectF frame, std::optional<QString> title = std::nullopt)
{
    return Entry{u"AXImage"_s, std::move(url), frame, std::move(title)};
}
Entry video(QRectF frame, QString role = u"AXVideo"_s, QString dom = {})
{
    return Entry{std::move(role), {}, frame, {}, std::move(dom)};
}

// A browser window with a web area and one container: the usual top of a chain.
struct Page
{
    FakeAXTree tree;
    int web = -1;
    int body = -1;
    Page()
    {
        const int window = tree.add(-1, Entry{u"AXWindow"_s});
        web = tree.add(window, Entry{u"AXWebArea"_s});
        body = tree.add(web, group(u"content"_s));
    }
    std::optional<HoverTarget> at(int element, const std::optional<QString> &pageURL,
                                  std::optional<QPointF> point = QPointF(20, 20))
    {
        return classify(tree, tree.el(element), pageURL, point, screen);
    }
};

HoverTarget video(QString source, std::optional<QString> hint, QRectF frame, std::optional<QString> title = {})
{
    return HoverTarget{DownloadIntent::video, std::move(source), std::move(hint), frame, std::move(title)};
}

} // namespace

TEST(HoverClassifier, VideoPageLinks)
{
    const QString thumb = u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"_s;
    const QRectF thumbFrame{10, 10, 320, 180};
    const QString longTitle = QString(150, u'a');

    { // thumbnail inside the link: the image frame, the link's title
        Page p;
        const int a = p.tree.add(p.body, link(watchURL, QRectF(10, 10, 320, 200), u"Cat video"_s));
        const int img = p.tree.add(a, image(thumb, thumbFrame, u"thumbnail"_s));
        EXPECT_EQ(p.at(img, newsPage), video(watchURL, thumb, thumbFrame, u"Cat video"_s));
    }
    { // a link title too long for a page title still names the video
        Page p;
        const int a = p.tree.add(p.body, link(watchURL, std::nullopt, longTitle));
        const int img = p.tree.add(a, image(thumb, thumbFrame));
        EXPECT_EQ(p.at(img, newsPage), video(watchURL, thumb, thumbFrame, longTitle));
    }
    { // a small image and no other frame: no target, even on a video page
        Page p;
        const int a = p.tree.add(p.body, link(watchURL));
        const int img = p.tree.add(a, image(thumb, QRectF(10, 10, 150, 80)));
        EXPECT_EQ(p.at(img, newsPage), std::nullopt);
        EXPECT_EQ(p.at(img, watchURL), std::nullopt);
    }
    { // a banner-shaped image fails the thumbnail test; the link frame is next
        Page p;
        const int a = p.tree.add(p.body, link(watchURL, QRectF(0, 0, 600, 300)));
        const int img = p.tree.add(a, image(thumb, QRectF(0, 0, 600, 100)));
        EXPECT_EQ(p.at(img, newsPage), video(watchURL, thumb, QRectF(0, 0, 600, 300)));
    }
    { // the first link met is of no known kind: only a video page gives a target
        Page p;
        const int profile = p.tree.add(p.body, link(u"https://news.example.com/about"_s));
        const int img = p.tree.add(profile, image(std::nullopt, QRectF(0, 0, 320, 180)));
        p.tree.add(p.body, link(watchURL, QRectF(0, 0, 320, 180)));
        EXPECT_EQ(p.at(img, newsPage), std::nullopt);
        EXPECT_EQ(p.at(img, watchURL), video(watchURL, std::nullopt, QRectF(0, 0, 320, 180)));
    }
    { // a link found around the pointer, deeper than a scan reaches
        Page p;
        const int card = p.tree.add(p.body, group(u"card"_s));
        const int g2 = p.tree.add(card, group());
        const int g3 = p.tree.add(g2, group());
        const int g4 = p.tree.add(g3, group());
        p.tree.add(g4, link(watchURL, QRectF(0, 0, 320, 180), u"Deep"_s));
        EXPECT_EQ(p.at(card, newsPage), video(watchURL, std::nullopt, QRectF(0, 0, 320, 180), u"Deep"_s));
        EXPECT_EQ(p.at(card, newsPage, std::nullopt), std::nullopt);
        // a link whose frame misses the pointer is not taken
        EXPECT_EQ(p.at(card, newsPage, QPointF(500, 500)), std::nullopt);
    }
}

TEST(HoverClassifier, Videos)
{
    const QRectF player{0, 0, 640, 360};
    const QRectF nearlyFull{0, 0, 1216, 760}; // 95 % of the screen both ways
    struct Case
    {
        const char *what;
        Entry media;
        std::optional<QString> page;
        std::optional<HoverTarget> want;
    };
    const Case cases[] = {
        {"video on a video page", video(player), watchURL, video(watchURL, std::nullopt, player)},
        {"explicit video on an ordinary page", video(player), newsPage, video(newsPage, std::nullopt, player)},
        {"video-like by class only", video(player, u"AXGroup"_s, u"video-player"_s), newsPage,
         video(newsPage, std::nullopt, player)},
        {"screen-filling actual video", video(nearlyFull), newsPage, video(newsPage, std::nullopt, nearlyFull)},
        {"screen-filling class-only video", video(nearlyFull, u"AXGroup"_s, u"video-player"_s), newsPage, std::nullopt},
        {"html5-video class counts as actual", video(nearlyFull, u"AXGroup"_s, u"html5-video-container"_s), newsPage,
         video(newsPage, std::nullopt, nearlyFull)},
        {"too small", video(QRectF(0, 0, 150, 80)), newsPage, std::nullopt},
        {"no page address and no video address", video(player), std::nullopt, std::nullopt},
        {"private page address", video(player), u"http://192.168.1.2/movie"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        Page p;
        const int v = p.tree.add(p.body, c.media);
        const int inner = p.tree.add(v, group()); // hits land on an inner part of the player
        EXPECT_EQ(p.at(inner, c.page), c.want) << c.what;
    }
}

TEST(HoverClassifier, PostsImagesAndThePageFallback)
{
    const QString post = u"https://www.instagram.com/p/C0dE123xyz/"_s;
    const QString photo = u"https://cdn.example.com/photo.jpg"_s;
    const QRectF square{0, 0, 400, 400};
    { // an image inside a link to a post
        Page p;
        const int a = p.tree.add(p.body, link(post, square));
        const int img = p.tree.add(a, image(photo, square, u"Beach"_s));
        EXPECT_EQ(p.at(img, newsPage), (HoverTarget{DownloadIntent::post, post, std::nullopt, square, u"Beach"_s}));
    }
    { // a post link without any picture: the link frame
        Page p;
        const int a = p.tree.add(p.body, link(post, QRectF(0, 0, 500, 300), u"A post"_s));
        EXPECT_EQ(p.at(a, newsPage),
                  (HoverTarget{DownloadIntent::post, post, std::nullopt, QRectF(0, 0, 500, 300), u"A post"_s}));
    }
    struct Case
    {
        const char *what;
        Entry img;
        std::optional<QString> page;
        std::optional<HoverTarget> want;
    };
    const QRectF small{0, 0, 180, 150};
    const QString profile = u"https://www.instagram.com/someone/"_s;
    const Case cases[] = {
        {"image on an ordinary site", image(photo, square), newsPage,
         HoverTarget{DownloadIntent::image, photo, photo, square, std::nullopt}},
        {"small image on a social site", image(photo, small), profile, std::nullopt},
        {"small image on an ordinary site", image(photo, small), newsPage,
         HoverTarget{DownloadIntent::image, photo, photo, small, std::nullopt}},
        {"image too small for any target", image(photo, QRectF(0, 0, 120, 90)), newsPage, std::nullopt},
        {"image title that is an address is no title", image(photo, square, u"https://x"_s), newsPage,
         HoverTarget{DownloadIntent::image, photo, photo, square, std::nullopt}},
        {"private image address", image(u"http://10.0.0.2/a.jpg"_s, square), newsPage, std::nullopt},
        {"picture without address on a social profile", image(std::nullopt, square), profile,
         HoverTarget{DownloadIntent::post, profile, std::nullopt, square, std::nullopt}},
        {"picture without address on an ordinary page", image(std::nullopt, square), newsPage, std::nullopt},
        {"picture on a post page", image(u"blob:https://x.com/1"_s, square), u"https://x.com/a/status/12345"_s,
         HoverTarget{DownloadIntent::post, u"https://x.com/a/status/12345"_s, std::nullopt, square, std::nullopt}},
    };
    for (const Case &c : cases) {
        Page p;
        const int img = p.tree.add(p.body, c.img);
        EXPECT_EQ(p.at(img, c.page), c.want) << c.what;
    }
    { // a link to an image file around a picture without address
        Page p;
        const QString full = u"https://cdn.example.com/full.png"_s;
        const int a = p.tree.add(p.body, link(full));
        const int img = p.tree.add(a, image(u"data:image/png;base64,AAAA"_s, square));
        EXPECT_EQ(p.at(img, newsPage), (HoverTarget{DownloadIntent::image, full, full, square, std::nullopt}));
    }
}

TEST(HoverClassifier, ScannedNodesCountOnlyUnderThePointer)
{
    const QString photo = u"https://cdn.example.com/photo.jpg"_s;
    const QRectF picture{10, 10, 400, 300};
    const QRectF player{0, 400, 640, 360};
    const HoverTarget photoTarget{DownloadIntent::image, photo, photo, picture, std::nullopt};
    struct Case
    {
        const char *what;
        bool overlay; // the hit lands on a box laid over the player, else on the web area
        std::optional<QPointF> point;
        std::optional<HoverTarget> want;
    };
    const Case cases[] = {
        {"blank space far from the page's image", false, QPointF(900, 330), std::nullopt},
        {"on the image, the hit giving the web area", false, picture.center(), photoTarget},
        {"2 points beside the image still counts", false, QPointF(picture.right() + 2, 100), photoTarget},
        {"3 points beside it does not", false, QPointF(picture.right() + 3, 100), std::nullopt},
        {"without a point the first image anywhere", false, std::nullopt, photoTarget},
        {"overlay on the player, the video under the pointer", true, player.center(),
         video(newsPage, std::nullopt, player)},
        {"overlay, the pointer on its part beside the player", true, QPointF(900, 500), std::nullopt},
    };
    for (const Case &c : cases) {
        Page p;
        // Boxes without a frame of their own are walked through.
        const int column = p.tree.add(p.body, group(u"column"_s));
        p.tree.add(column, image(photo, picture));
        const int overlay = p.tree.add(p.body, Entry{u"AXGroup"_s, {}, QRectF(0, 400, 1000, 360), {}, u"cover"_s});
        p.tree.add(overlay, video(player));
        EXPECT_EQ(p.at(c.overlay ? overlay : p.web, newsPage, c.point), c.want) << c.what;
    }
}

TEST(HoverClassifier, PopUpsAreDropped)
{
    const QString photo = u"https://cdn.example.com/photo.jpg"_s;
    const QRectF frame{100, 100, 400, 300};
    {
        Page p;
        const int box = p.tree.add(p.body, group(u"modal-overlay promo"_s));
        const int img = p.tree.add(box, image(photo, frame));
        EXPECT_EQ(p.at(img, newsPage), std::nullopt);
    }
    { // a close button next to the image's corner, found among the nearby nodes
        Page p;
        const int box = p.tree.add(p.body, group(u"card"_s));
        const int img = p.tree.add(box, image(photo, frame));
        EXPECT_TRUE(p.at(img, newsPage).has_value());
        p.tree.add(box, Entry{u"AXButton"_s, {}, QRectF(490, 80, 20, 20), u"×"_s});
        EXPECT_EQ(p.at(img, newsPage), std::nullopt);
    }
}

TEST(HoverClassifier, NearbyNodesStayInsideThePage)
{
    const QString photo = u"https://cdn.example.com/img/photo.jpg"_s;
    const QRectF frame{100, 100, 300, 200};
    Entry close{u"AXButton"_s, {}, QRectF(390, 70, 20, 20), u"Close"_s};
    { // a close button of the page's own overlay drops the image
        Page p;
        const int img = p.tree.add(p.body, image(photo, frame));
        p.tree.add(p.body, close);
        EXPECT_EQ(p.at(img, newsPage, frame.center()), std::nullopt);
    }
    { // so does one in the outer page around a frame's document
        Page p;
        const int inner = p.tree.add(p.body, Entry{u"AXWebArea"_s});
        const int img = p.tree.add(inner, image(photo, frame));
        p.tree.add(p.body, close);
        EXPECT_EQ(p.at(img, newsPage, frame.center()), std::nullopt);
    }
    { // the browser's own close button beside the page (a find bar) does not
        FakeAXTree tree;
        const int window = tree.add(-1, Entry{u"AXWindow"_s});
        const int view = tree.add(window, group(u""_s));
        const int web = tree.add(view, Entry{u"AXWebArea"_s});
        const int body = tree.add(web, group(u"content"_s));
        const int img = tree.add(body, image(photo, frame));
        tree.add(view, close);
        const auto target = classify(tree, tree.el(img), newsPage, frame.center(), screen);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->sourceURL, photo);
    }
}

TEST(HoverClassifier, Acceptable)
{
    using HoverClassifier::detail::acceptable;
    struct Case
    {
        QRectF frame;
        DownloadIntent intent;
        bool explicitVideo;
        bool thumbnail;
        bool ok;
    };
    const Case cases[] = {
        {{0, 0, 160, 125}, DownloadIntent::video, false, false, true},
        {{0, 0, 159, 200}, DownloadIntent::video, false, false, false},
        {{0, 0, 160, 90}, DownloadIntent::video, false, false, false}, // area below 20000
        {{0, 0, 600, 100}, DownloadIntent::image, false, false, true}, // ratio exactly 6
        {{0, 0, 600, 100}, DownloadIntent::video, false, true, false}, // thumbnail above 3.2
        {{0, 0, 700, 100}, DownloadIntent::image, false, false, false},
        {{0, 0, 700, 100}, DownloadIntent::video, true, true, true}, // actual videos skip shape tests
        {{0, 0, 160, 900}, DownloadIntent::image, false, false, true},
        {{0, 0, 140, 900}, DownloadIntent::image, false, false, false}, // ratio below 0.17
        {{0, 0, 1200, 600}, DownloadIntent::image, false, false, true}, // wide but not tall enough
    };
    for (const Case &c : cases)
        EXPECT_EQ(acceptable(c.frame, c.intent, c.explicitVideo, c.thumbnail, QSizeF(1280, 800)), c.ok)
            << c.frame.width() << "x" << c.frame.height();
    EXPECT_TRUE(acceptable({0, 0, 1250, 790}, DownloadIntent::image, false, false, std::nullopt));
    EXPECT_FALSE(acceptable({0, 0, 1250, 790}, DownloadIntent::image, false, false, QSizeF(1280, 800)));
}

TEST(HoverClassifier, ChainIsBoundedAndSearchesStopAtTheirBudgets)
{
    Page p;
    int parent = p.body;
    for (int i = 0; i < 30; ++i)
        parent = p.tree.add(parent, group());
    const int img = p.tree.add(parent, image(u"https://cdn.example.com/a.jpg"_s, QRectF(0, 0, 400, 300)));
    // A link in the page's body, far above the 14-node chain, is never read.
    p.tree.add(p.body, link(watchURL, QRectF(0, 0, 400, 300)));
    EXPECT_EQ(p.at(img, newsPage)->intent, DownloadIntent::image);

    FakeAXTree wide;
    const int root = wide.add(-1, group());
    for (int i = 0; i < 100; ++i) {
        const int g = wide.add(root, group());
        for (int j = 0; j < 100; ++j)
            wide.add(g, group());
    }
    classify(wide, wide.el(root), newsPage, QPointF(1, 1), screen);
    // The chain (one node) and at most 40 scanned nodes; links cost no node reads.
    EXPECT_LE(wide.nodeReads, 1 + 40);
}

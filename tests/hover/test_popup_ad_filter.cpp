/*
 * Checks the rules that tell a popup advert from page content, first on single nodes and then on
 * whole hover targets. isPromo and isCloseControl judge one node by its texts, while isPopupAd
 * weighs such signs in the chain and in the nodes nearby together with the page address and the
 * target. needsNearby tells beforehand whether the nearby nodes can matter, and the last test
 * holds it to that: where it says no, isPopupAd must answer the same with a close button nearby as
 * without.
 */
#include "hover/PopupAdFilter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace HoverClassifier;

namespace {

// A node with no frame and, unless given, no title, so that a case shows the effect of just the
// texts it names.
AXNode withText(QString dom, QString domID = {}, QString roleDesc = {}, std::optional<QString> title = std::nullopt)
{
    AXNode n;
    n.role = u"AXGroup"_s;
    n.dom = std::move(dom);
    n.domID = std::move(domID);
    n.roleDesc = std::move(roleDesc);
    n.title = std::move(title);
    return n;
}

AXNode titled(QString title) { return withText({}, {}, {}, std::move(title)); }

// The default frame equals the one in the Rules test, so the close button positions there are
// measured against the same corner.
HoverTarget imageAt(QString source, QRectF frame = {100, 100, 300, 200})
{
    return HoverTarget{DownloadIntent::image, source, source, frame, std::nullopt};
}

// The frame is what sets this apart from a merely titled node: a close sign without one cannot be
// placed against the target and does not count.
AXNode closeButton(QRectF frame, QString title = u"×"_s)
{
    AXNode n = titled(std::move(title));
    n.role = u"AXButton"_s;
    n.frame = frame;
    return n;
}

} // namespace

TEST(PopupAdFilter, PromoWordsAndTheWordAd)
{
    struct Case
    {
        AXNode node;
        bool promo;
    };
    // The word "ad" has to stand alone: "Top AD" and "ad-slot" match, whatever the case and with a
    // hyphen as a word end, but the same letters inside Reading, header, Shadow, road and badge do
    // not.
    const Case cases[] = {
        {withText(u"promo-card"_s), true},
        {withText({}, u"cookie-consent"_s), true},
        {withText({}, {}, u"Sign-In dialog"_s), true},
        {titled(u"Reading Glasses"_s), false},
        {titled(u"ads by partners"_s), true},
        {titled(u"Top AD"_s), true},
        {withText(u"ad-slot"_s), true},
        {withText(u"header nav"_s, u"main"_s, u"group"_s, u"Shadow of the road"_s), false},
        {withText(u"badge"_s), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPromo(c.node), c.promo)
            << c.node.dom.toStdString() << "|" << c.node.title.value_or("").toStdString();
}

TEST(PopupAdFilter, CloseControls)
{
    struct Case
    {
        AXNode node;
        bool close;
    };
    // Spaces and tabs around the sign are ignored but a line break is not, so "×\n" fails. A lone
    // x must be the whole title, which rules out "x-large", while the word close may be part of a
    // longer text.
    const Case cases[] = {
        {titled(u" × "_s), true},           {titled(u"\tX"_s), true},
        {titled(u"關閉"_s), true},          {titled(u"Close"_s), true},
        {withText(u"modal-close"_s), true}, {withText({}, u"dismiss-btn"_s), true},
        {titled(u"Close this ad"_s), true}, {titled(u"x-large"_s), false},
        {titled(u"×\n"_s), false},          {withText(u"icon"_s, {}, u"button"_s, u"Share"_s), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCloseControl(c.node), c.close)
            << c.node.dom.toStdString() << "|" << c.node.title.value_or("").toStdString();
}

TEST(PopupAdFilter, Rules)
{
    // The two pages stand for the two strictness levels. On the news page an overlay or a promo
    // node alone is enough to drop an image; on the social one a second sign has to join the
    // promo.
    const QString news = u"https://news.example.com/story"_s;
    const QString insta = u"https://www.instagram.com/p/abc/"_s;
    // Its path holds no advert word, so cases using it are decided by the nodes and the page
    // alone.
    const QString photo = u"https://cdn.example.com/img/photo.jpg"_s;
    const AXNode overlay = withText(u"page-overlay"_s);
    const AXNode promo = withText(u"promo-box"_s);
    // Recognised by its subrole, with no text to match, whereas the overlay is recognised by its
    // DOM text.
    AXNode dialog;
    dialog.role = u"AXGroup"_s;
    dialog.sub = u"AXApplicationDialog"_s;
    const AXNode plain = withText(u"content"_s);
    const QRectF frame{100, 100, 300, 200}; // right edge 400, top 100
    // It shares the image's frame, so a close button that drops the image sits just as close to
    // the video, and the video is kept because of its intent.
    const HoverTarget video{DownloadIntent::video, u"https://www.youtube.com/watch?v=abcdefghijk"_s, std::nullopt,
                            frame, std::nullopt};

    struct Case
    {
        const char *what;
        QList<AXNode> chain;
        QList<AXNode> near;
        std::optional<QString> page;
        HoverTarget target;
        bool drop;
    };
    const Case cases[] = {
        {"plain image stays", {plain}, {}, news, imageAt(photo), false},
        {"advert path", {plain}, {}, news, imageAt(u"https://cdn.example.com/ad/1.jpg"_s), true},
        {"advert word only in host or query",
         {plain},
         {},
         news,
         imageAt(u"https://banner.example.com/p.jpg?x=/ad/"_s),
         false},
        {"video with advert path",
         {plain},
         {},
         news,
         HoverTarget{DownloadIntent::video, u"https://cdn.example.com/ad/1.mp4"_s, std::nullopt, frame, std::nullopt},
         false},
        {"promo inside a dialog drops a video", {plain, dialog, promo}, {}, insta, video, true},
        {"promo overlay drops a social image", {plain, overlay, promo}, {}, insta, imageAt(photo), true},
        {"overlay drops an ordinary image", {plain, overlay}, {}, news, imageAt(photo), true},
        {"overlay alone keeps a social image", {plain, overlay}, {}, insta, imageAt(photo), false},
        {"promo alone drops an ordinary image", {promo}, {}, news, imageAt(photo), true},
        {"promo alone keeps a social image", {promo}, {}, insta, imageAt(photo), false},
        {"unknown page counts as ordinary", {overlay}, {}, std::nullopt, imageAt(photo), true},
        {"close button above the corner", {plain}, {closeButton({390, 70, 20, 20})}, news, imageAt(photo), true},
        {"close button too wide", {plain}, {closeButton({390, 70, 80, 20})}, news, imageAt(photo), false},
        {"close button too far above", {plain}, {closeButton({390, 30, 20, 20})}, news, imageAt(photo), false},
        {"close button off to the left", {plain}, {closeButton({200, 70, 20, 20})}, news, imageAt(photo), false},
        {"close button without a frame", {plain}, {titled(u"×"_s)}, news, imageAt(photo), false},
        {"close button on a social site needs promo",
         {plain},
         {closeButton({390, 70, 20, 20})},
         insta,
         imageAt(photo),
         false},
        {"close button near a video", {plain}, {closeButton({390, 70, 20, 20})}, news, video, false},
        {"close button by a promo on a social site", {promo}, {closeButton({390, 70, 20, 20})}, insta,
         imageAt(photo), true},
    };
    // This button spans x 390 to 410 and y 70 to 90, so it is centred on the right edge at 400 and
    // ends 10 above the top at 100. The failing variants in the table each change one number:
    // width 80, y 30, which leaves a gap of 50, or x 200, far from the right edge.
    const QList<AXNode> button{closeButton({390, 70, 20, 20})};
    for (const Case &c : cases) {
        EXPECT_EQ(isPopupAd(c.chain, c.near, c.page, c.target), c.drop) << c.what;
        // Where the nodes around are not read, no close button could have
        // changed the answer.
        if (!needsNearby(c.chain, c.page, c.target)) {
            // The case's own nearby list is swapped for a button that would count, then for an
            // empty one; both must give the expected answer.
            EXPECT_EQ(isPopupAd(c.chain, button, c.page, c.target), c.drop) << c.what;
            EXPECT_EQ(isPopupAd(c.chain, {}, c.page, c.target), c.drop) << c.what;
        }
    }
    // The loop checks nothing extra when needsNearby says yes, so constant agreement would pass
    // it. These lines pin both answers: a button can matter for an ordinary image, or for a social
    // one with a promo, but not for a social image without a promo or for a video.
    EXPECT_TRUE(needsNearby({plain}, news, imageAt(photo)));
    EXPECT_TRUE(needsNearby({promo}, insta, imageAt(photo)));
    EXPECT_FALSE(needsNearby({plain}, insta, imageAt(photo)));
    EXPECT_FALSE(needsNearby({plain}, news, video));
}

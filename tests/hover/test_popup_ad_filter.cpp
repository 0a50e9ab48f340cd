#include "hover/PopupAdFilter.h"

#include <gtest/gtest.h>

using namespace HoverClassifier;

namespace {

AXNode withText(QString dom, QString domID = {}, QString roleDesc = {}, std::optional<QString> title = std::nullopt)
{
    AXNode n;
    n.role = u"AXGroup"_qs;
    n.dom = std::move(dom);
    n.domID = std::move(domID);
    n.roleDesc = std::move(roleDesc);
    n.title = std::move(title);
    return n;
}

AXNode titled(QString title)
{
    return withText({}, {}, {}, std::move(title));
}

HoverTarget imageAt(QString source, QRectF frame = {100, 100, 300, 200})
{
    return HoverTarget{DownloadIntent::image, source, source, frame, std::nullopt};
}

AXNode closeButton(QRectF frame, QString title = u"×"_qs)
{
    AXNode n = titled(std::move(title));
    n.role = u"AXButton"_qs;
    n.frame = frame;
    return n;
}

} // namespace

TEST(PopupAdFilter, PromoWordsAndTheWordAd)
{
    struct Case {
        AXNode node;
        bool promo;
    };
    const Case cases[] = {
        {withText(u"promo-card"_qs), true},
        {withText({}, u"cookie-consent"_qs), true},
        {withText({}, {}, u"Sign-In dialog"_qs), true},
        {titled(u"Reading Glasses"_qs), false},
        {titled(u"ads by partners"_qs), true},
        {titled(u"Top AD"_qs), true},
        {withText(u"ad-slot"_qs), true},
        {withText(u"header nav"_qs, u"main"_qs, u"group"_qs, u"Shadow of the road"_qs), false},
        {withText(u"badge"_qs), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPromo(c.node), c.promo) << c.node.dom.toStdString() << "|" << c.node.title.value_or("").toStdString();
}

TEST(PopupAdFilter, CloseControls)
{
    struct Case {
        AXNode node;
        bool close;
    };
    const Case cases[] = {
        {titled(u" × "_qs), true},
        {titled(u"\tX"_qs), true},
        {titled(u"關閉"_qs), true},
        {titled(u"Close"_qs), true},
        {withText(u"modal-close"_qs), true},
        {withText({}, u"dismiss-btn"_qs), true},
        {titled(u"Close this ad"_qs), true},
        {titled(u"x-large"_qs), false},
        {titled(u"×\n"_qs), false},
        {withText(u"icon"_qs, {}, u"button"_qs, u"Share"_qs), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCloseControl(c.node), c.close) << c.node.dom.toStdString() << "|" << c.node.title.value_or("").toStdString();
}

TEST(PopupAdFilter, Rules)
{
    const QString news = u"https://news.example.com/story"_qs;
    const QString insta = u"https://www.instagram.com/p/abc/"_qs;
    const QString photo = u"https://cdn.example.com/img/photo.jpg"_qs;
    const AXNode overlay = withText(u"page-overlay"_qs);
    const AXNode promo = withText(u"promo-box"_qs);
    AXNode dialog;
    dialog.role = u"AXGroup"_qs;
    dialog.sub = u"AXApplicationDialog"_qs;
    const AXNode plain = withText(u"content"_qs);
    const QRectF frame{100, 100, 300, 200};  // right edge 400, top 100
    const HoverTarget video{DownloadIntent::video, u"https://www.youtube.com/watch?v=abcdefghijk"_qs, std::nullopt,
                            frame, std::nullopt};

    struct Case {
        const char *what;
        QList<AXNode> chain;
        QList<AXNode> near;
        std::optional<QString> page;
        HoverTarget target;
        bool drop;
    };
    const Case cases[] = {
        {"plain image stays", {plain}, {}, news, imageAt(photo), false},
        {"advert path", {plain}, {}, news, imageAt(u"https://cdn.example.com/ad/1.jpg"_qs), true},
        {"advert word only in host or query", {plain}, {}, news,
         imageAt(u"https://banner.example.com/p.jpg?x=/ad/"_qs), false},
        {"video with advert path", {plain}, {}, news,
         HoverTarget{DownloadIntent::video, u"https://cdn.example.com/ad/1.mp4"_qs, std::nullopt, frame, std::nullopt},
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
        {"close button without a frame", {plain}, {titled(u"×"_qs)}, news, imageAt(photo), false},
        {"close button on a social site needs promo", {plain}, {closeButton({390, 70, 20, 20})}, insta,
         imageAt(photo), false},
        {"close button near a video", {plain}, {closeButton({390, 70, 20, 20})}, news, video, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPopupAd(c.chain, c.near, c.page, c.target), c.drop) << c.what;
}

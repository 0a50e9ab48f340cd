// The accessibility layer against a real Chromium on a private X server and
// accessibility bus, with the fixture page served under a public-looking name.

#include "BrowserSession.h"
#include "BrowserTree.h"

#include "hover/AtspiAXHelper.h"
#include "hover/HoverClassifier.h"
#include "hover/PageURLReader.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

void PrintTo(const HoverTarget &t, std::ostream *os)
{
    *os << "{" << rawValue(t.intent).toStdString() << " " << t.sourceURL.toStdString()
        << " hint=" << t.hintImageURL.value_or(u"-"_s).toStdString() << " frame=" << t.frameAX.x() << ","
        << t.frameAX.y() << " " << t.frameAX.width() << "x" << t.frameAX.height()
        << " title=" << t.title.value_or(u"-"_s).toStdString() << "}";
}

namespace {

std::unique_ptr<BrowserSession> session;
std::unique_ptr<QCoreApplication> app;
const QSizeF screen{1280, 800};

AXHelper &ax() { return AXHelper::shared(); }

// The element under a point. The first hit test after a browser starts may
// see only the window, so a few tries are allowed.
AXElement hitAt(const QPointF &point)
{
    const AXElement app = ax().application(session->browserPid);
    AXElement hit;
    BrowserSession::waitFor(
        [&] {
            hit = ax().elementAt(point, app);
            return hit && ax().role(hit) != u"AXWindow"_s;
        },
        5000);
    return hit;
}

class AtspiChromium : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!BrowserSession::installed(BrowserSession::Browser::chromium))
            return;
        session = std::make_unique<BrowserSession>(BrowserSession::Browser::chromium);
        static int argc = 1;
        static char name[] = "test_atspi_chromium";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite()
    {
        app.reset();
        session.reset();
    }
    void SetUp() override
    {
        if (!session)
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(session->ok) << session->error.toStdString();
        // Wait until the page itself is in the tree.
        ASSERT_TRUE(BrowserSession::waitFor(
            [] { return BrowserTree::findByID(session->window(), u"photo"_s) != nullptr; }, 30000));
    }
};

} // namespace

TEST_F(AtspiChromium, TrustFollowsTheAccessibilitySwitch)
{
    EXPECT_FALSE(session->trustedBeforePrompt);
    EXPECT_TRUE(session->trustedAfterPrompt);
    EXPECT_TRUE(AXTrust::trusted());
}

TEST_F(AtspiChromium, ApplicationsAndHitTests)
{
    const AXElement browser = ax().application(session->browserPid);
    ASSERT_TRUE(browser);
    EXPECT_EQ(ax().role(browser), u"AXApplication"_s);
    EXPECT_EQ(ax().application(session->browserPid + 100000), nullptr);
    EXPECT_EQ(ax().setBoolAttribute(browser, u"AXManualAccessibility"_s, true), AXError::success);
    EXPECT_EQ(ax().setBoolAttribute(nullptr, u"AXManualAccessibility"_s, true), AXError::cannotComplete);

    // Off the browser's windows there is nothing.
    EXPECT_EQ(ax().elementAt(QPointF(1270, 795), browser), nullptr);
    EXPECT_EQ(ax().lastElementError(), AXError::noValue);
    EXPECT_EQ(ax().elementAt(QPointF(10, 10), nullptr), nullptr);
    EXPECT_EQ(ax().lastElementError(), AXError::cannotComplete);
}

TEST_F(AtspiChromium, ImageInsideALinkAndItsChain)
{
    const auto thumbFrame = session->frameOf(u"thumb"_s);
    ASSERT_TRUE(thumbFrame);
    EXPECT_EQ(thumbFrame->size(), QSizeF(320, 180));

    const AXElement hit = hitAt(thumbFrame->center());
    ASSERT_TRUE(hit);
    EXPECT_EQ(ax().lastElementError(), AXError::success);
    const AXNode image = ax().node(hit);
    EXPECT_EQ(image,
              (AXNode{u"AXImage"_s,
                      {},
                      image.roleDesc,
                      u"thumb-img"_s,
                      u"http://www.news.example.org/hover/thumb.png"_s,
                      u"Cat video thumbnail"_s,
                      thumbFrame,
                      u"thumb"_s}));
    EXPECT_FALSE(image.roleDesc.isEmpty());

    // The chain up to the application, which has no parent of its own.
    QStringList roles;
    AXNode linkNode;
    AXElement e = hit;
    while (e && roles.size() < 30) {
        const AXNode n = ax().node(e);
        roles.append(n.role);
        if (n.role == u"AXLink"_s)
            linkNode = n;
        e = ax().parent(e);
    }
    ASSERT_GE(roles.size(), 5);
    EXPECT_EQ(roles.mid(0, 4), (QStringList{u"AXImage"_s, u"AXLink"_s, u"AXGroup"_s, u"AXWebArea"_s}));
    EXPECT_EQ(roles.mid(roles.size() - 2), (QStringList{u"AXWindow"_s, u"AXApplication"_s}));
    EXPECT_EQ(linkNode.url, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s);
    // The browser's own views carry class names, which are no page classes.
    EXPECT_FALSE(roles.contains(u"AXUnknown"_s));

    const auto target = HoverClassifier::classify(ax(), hit, session->pageURL(), thumbFrame->center(), screen);
    EXPECT_EQ(target,
              (HoverTarget{DownloadIntent::video, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s,
                           u"http://www.news.example.org/hover/thumb.png"_s, *thumbFrame, u"Cat video thumbnail"_s}));
}

// The chain as one element after the other reads it: records, children, and
// where it stops.
QList<AXHelper::ChainLink> walkedChain(const AXElement &start, qsizetype maxLength)
{
    QList<AXHelper::ChainLink> out;
    for (AXElement e = start; e && out.size() < maxLength; e = ax().parent(e))
        out.append(AXHelper::ChainLink{e, ax().node(e), ax().childList(e)});
    return out;
}

void expectSameChain(const QList<AXHelper::ChainLink> &got, const QList<AXHelper::ChainLink> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].element->key(), want[i].element->key()) << i;
        EXPECT_EQ(got[i].node, want[i].node) << i;
        ASSERT_EQ(got[i].children.size(), want[i].children.size()) << i;
        for (qsizetype k = 0; k < got[i].children.size(); ++k)
            EXPECT_EQ(got[i].children[k]->key(), want[i].children[k]->key()) << i << " " << k;
    }
}

TEST_F(AtspiChromium, ChainsReadWithRememberedAncestors)
{
    const auto thumbFrame = session->frameOf(u"thumb"_s);
    const auto photoFrame = session->frameOf(u"photo"_s);
    ASSERT_TRUE(thumbFrame && photoFrame);
    const AXElement thumb = hitAt(thumbFrame->center());
    const AXElement photo = hitAt(photoFrame->center());
    ASSERT_TRUE(thumb && photo);
    // The first chain learns its ancestors; the second is read with all of
    // them guessed, the photo's with the shared upper part guessed; a short
    // chain stops where it was told to.
    for (int round = 0; round < 2; ++round) {
        expectSameChain(ax().chain(thumb, 14), walkedChain(thumb, 14));
        expectSameChain(ax().chain(photo, 14), walkedChain(photo, 14));
        expectSameChain(ax().chain(thumb, 3), walkedChain(thumb, 3));
    }
    // Starting higher up, from an element whose parent is remembered.
    const AXElement link = ax().parent(thumb);
    ASSERT_TRUE(link);
    expectSameChain(ax().chain(link, 14), walkedChain(link, 14));
}

TEST_F(AtspiChromium, VideoAndPlainImage)
{
    const QString page = session->pageURL();
    const auto clipFrame = session->frameOf(u"clip"_s);
    ASSERT_TRUE(clipFrame);
    const AXElement videoHit = hitAt(clipFrame->center());
    ASSERT_TRUE(videoHit);
    auto videoTarget = HoverClassifier::classify(ax(), videoHit, page, clipFrame->center(), screen);
    ASSERT_TRUE(videoTarget);
    // Chromium names a video it cannot play after that fact; whatever the name, it is the title.
    EXPECT_TRUE(videoTarget->title);
    videoTarget->title.reset();
    EXPECT_EQ(videoTarget, (HoverTarget{DownloadIntent::video, page, std::nullopt, *clipFrame, std::nullopt}));

    const auto photoFrame = session->frameOf(u"photo"_s);
    ASSERT_TRUE(photoFrame);
    const AXElement photoHit = hitAt(photoFrame->center());
    ASSERT_TRUE(photoHit);
    const QString photo = u"http://www.news.example.org/hover/photo.png"_s;
    EXPECT_EQ(HoverClassifier::classify(ax(), photoHit, page, photoFrame->center(), screen),
              (HoverTarget{DownloadIntent::image, photo, photo, *photoFrame, u"Mountain photo"_s}));
}

TEST_F(AtspiChromium, BlankPageSpaceGivesNoTarget)
{
    const QString page = session->pageURL();
    const auto photoFrame = ax().frame(BrowserTree::findByID(session->window(), u"photo"_s));
    ASSERT_TRUE(photoFrame);
    // Right of the photo, on nothing but the page.
    const QPointF blank(photoFrame->right() + 300, photoFrame->center().y());
    const AXElement hit = hitAt(blank);
    ASSERT_TRUE(hit);
    EXPECT_NE(ax().role(hit), u"AXImage"_s);
    EXPECT_EQ(HoverClassifier::classify(ax(), hit, page, blank, screen), std::nullopt);
    // What lies below that element elsewhere on the page would give a target
    // if the pointer's place were not asked.
    EXPECT_TRUE(HoverClassifier::classify(ax(), hit, page, std::nullopt, screen).has_value());
}

TEST_F(AtspiChromium, PageAddress)
{
    PageURLReader reader;
    const QString page = session->pageURL();
    // The web area answers with the document's address.
    AXElement web = BrowserTree::findByID(session->window(), u"card1"_s);
    while (web && ax().role(web) != u"AXWebArea"_s)
        web = ax().parent(web);
    ASSERT_TRUE(web);
    EXPECT_EQ(reader.search(web), page);
    EXPECT_EQ(ax().string(web, u"AXDocument"_s), page);

    // From the window too the page's own address wins over the address
    // field, which shows "www.news.example.org/hover/page.html" without
    // "http://" (and, on some versions, without "www.").
    EXPECT_EQ(reader.search(session->window()), page);

    reader.refresh(session->browserPid, u"Chromium"_s, BrowserFamily::chromium, AutomationChoice::allowed, true);
    EXPECT_EQ(reader.cached(session->browserPid), page);
}

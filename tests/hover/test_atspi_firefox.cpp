// The accessibility layer against a real Firefox ESR, whose tree differs from
// Chromium's: image sources as written in the page, the page address only on
// the document node, a video as a panel with its poster image inside.

#include "BrowserSession.h"
#include "BrowserTree.h"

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

using Browser = BrowserSession::Browser;

std::unique_ptr<BrowserSession> session;
std::unique_ptr<QCoreApplication> app;
const QSizeF screen{1280, 800};

AXHelper &ax() { return AXHelper::shared(); }

AXElement hitAt(const QPointF &point, const QString &role)
{
    const AXElement browser = ax().application(session->browserPid);
    AXElement hit;
    BrowserSession::waitFor(
        [&] {
            hit = ax().elementAt(point, browser);
            return hit && ax().role(hit) == role;
        },
        5000);
    return hit;
}

class AtspiFirefox : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!BrowserSession::installed(Browser::firefox))
            return;
        session = std::make_unique<BrowserSession>(Browser::firefox);
        static int argc = 1;
        static char name[] = "test_atspi_firefox";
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
            GTEST_SKIP() << "firefox-esr is not installed";
        ASSERT_TRUE(session->ok) << session->error.toStdString();
        ASSERT_TRUE(BrowserSession::waitFor(
            [] { return BrowserTree::findByID(session->window(), u"photo"_s) != nullptr; }, 30000));
    }
};

} // namespace

TEST_F(AtspiFirefox, RelativeSourcesAreResolvedAgainstThePage)
{
    const QString origin = session->origin;
    // Firefox may still be filling in the page's tree: wait for each frame.
    const auto photoFrame = session->frameOf(u"photo"_s);
    ASSERT_TRUE(photoFrame);
    const AXElement hit = hitAt(photoFrame->center(), u"AXImage"_s);
    ASSERT_TRUE(hit);
    const AXNode photo = ax().node(hit);
    EXPECT_EQ(photo.url, origin + u"/hover/photo.png"_s);
    EXPECT_EQ(photo.title, u"Mountain photo"_s);
    EXPECT_EQ(HoverClassifier::classify(ax(), hit, session->pageURL(), photoFrame->center(), screen),
              (HoverTarget{DownloadIntent::image, *photo.url, photo.url, *photoFrame, u"Mountain photo"_s}));

    const auto thumbFrame = session->frameOf(u"thumb"_s);
    ASSERT_TRUE(thumbFrame);
    const AXElement thumb = hitAt(thumbFrame->center(), u"AXImage"_s);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(ax().node(thumb).url, origin + u"/hover/thumb.png"_s);
    EXPECT_EQ(ax().node(ax().parent(thumb)).url, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s);
    EXPECT_EQ(HoverClassifier::classify(ax(), thumb, session->pageURL(), thumbFrame->center(), screen),
              (HoverTarget{DownloadIntent::video, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s,
                           origin + u"/hover/thumb.png"_s, *thumbFrame, u"Cat video thumbnail"_s}));
}

TEST_F(AtspiFirefox, VideoPanelWithItsPoster)
{
    const auto clipFrame = session->frameOf(u"clip"_s);
    ASSERT_TRUE(clipFrame);
    const AXElement poster = hitAt(clipFrame->center(), u"AXImage"_s);
    ASSERT_TRUE(poster);
    EXPECT_EQ(ax().role(ax().parent(poster)), u"AXVideo"_s);
    EXPECT_EQ(HoverClassifier::classify(ax(), poster, session->pageURL(), clipFrame->center(), screen),
              (HoverTarget{DownloadIntent::video, session->pageURL(), session->origin + u"/hover/thumb.png"_s,
                           *clipFrame, u"Demo clip"_s}));
}

TEST_F(AtspiFirefox, PageAddressFromTheDocument)
{
    AXElement web = BrowserTree::findByID(session->window(), u"card1"_s);
    while (web && ax().role(web) != u"AXWebArea"_s)
        web = ax().parent(web);
    ASSERT_TRUE(web);
    PageURLReader reader;
    EXPECT_EQ(reader.search(web), session->pageURL());
    // From the window the document's address wins over the address field.
    EXPECT_EQ(reader.search(session->window()), session->pageURL());
    reader.refresh(session->browserPid, u"Firefox"_s, BrowserFamily::axOnly, AutomationChoice::allowed, true);
    EXPECT_EQ(reader.cached(session->browserPid), session->pageURL());
}

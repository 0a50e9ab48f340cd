// The dropdown window driven as a person would: typing, Return, Escape and
// clicks, and the pick-images action against a local page server.
#include "test_views_harness.h"

#include "app/DropdownPageImages.h"
#include "support/FixtureServer.h"

#include <QRasterWindow>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Another window of this application, such as the tray icon's.
QRasterWindow *otherWindow(const QRect &geometry)
{
    auto *window = new QRasterWindow;
    window->setFlags(Qt::FramelessWindowHint);
    window->setGeometry(geometry);
    window->show();
    return window;
}

// QTest types strings into widgets only.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

TEST_F(ViewsTest, TypedLinkAndReturnPutsTheItemOnTop)
{
    manager->enqueuePaste(u"https://www.youtube.com/watch?v=aaaaaaaaaaa"_s);
    showPanel();
    QQuickItem *field = find(u"pasteField"_s);
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      field->mapToScene(QPointF(20, field->height() / 2)).toPoint());
    ASSERT_TRUE(field->hasActiveFocus());

    // Blanks only: the arrow stays off, but Return still hands them over; the
    // manager refuses and its text shows, the blanks stay.
    typeText(panel->window(), u"   "_s);
    EXPECT_FALSE(find(u"submitButton"_s)->isEnabled());
    QTest::keyClick(panel->window(), Qt::Key_Return);
    EXPECT_TRUE(settle([&] { return shows(u"pasteError"_s); }));
    EXPECT_EQ(manager->items().size(), 1);
    EXPECT_TRUE(find(u"pasteError"_s)->isVisible());
    EXPECT_EQ(field->property("text").toString(), u"   "_s);

    // Blanks around a link: enabled, handed over as typed, the field empties.
    typeText(panel->window(), u"https://x.com/someone/status/1234567890 "_s);
    EXPECT_TRUE(find(u"submitButton"_s)->isEnabled());
    QTest::keyClick(panel->window(), Qt::Key_Return);
    EXPECT_TRUE(settle([&] { return manager->items().size() == 2 && !shows(u"pasteError"_s); }));
    ASSERT_EQ(manager->items().size(), 2);
    EXPECT_TRUE(manager->items().first()->sourceURL().contains(u"1234567890"_s));
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_FALSE(find(u"pasteError"_s)->isVisible());
    EXPECT_TRUE(panel->isVisible());

    // The typed text and the page survive hiding and showing again.
    typeText(panel->window(), u"half"_s);
    panel->hide();
    showPanel();
    EXPECT_EQ(find(u"pasteField"_s)->property("text").toString(), u"half"_s);
}

// A new download or a second start opens the queue, whatever page was shown
// last; the tray icon's plain show keeps the page.
TEST_F(ViewsTest, ShowQueueOpensTheQueuePageFromAnyPage)
{
    const struct
    {
        const char *last;
        bool settingsPage;
        bool imagePage;
    } cases[] = {
        {"main", false, false},
        {"settings", true, false},
        {"images", false, true},
        {"settings", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.last) + (c.imagePage ? " over the image page" : ""));
        showPanel();
        QQuickItem *view = panel->dropdownView();
        if (c.imagePage)
            manager->setPageImageNote(u"這個網頁沒有找到可下載的圖片。"_s);
        view->setProperty("showSettings", c.settingsPage);
        EXPECT_TRUE(settle());
        ASSERT_EQ(view->property("page").toString(), QString::fromLatin1(c.last));
        // The plain show keeps it.
        panel->hide();
        showPanel();
        EXPECT_EQ(view->property("page").toString(), QString::fromLatin1(c.last));
        panel->hide();
        panel->showQueue(QRect(900, 0, 24, 24));
        waitShown(*panel);
        EXPECT_TRUE(settle([&] { return shows(u"pasteField"_s); }));
        EXPECT_EQ(view->property("page").toString(), u"main"_s);
        EXPECT_FALSE(manager->pageImageNote().has_value());
        panel->hide();
    }
    // Also when the first show is one on the queue page.
    DropdownPanel fresh(manager.get(), settings.get(), tools.get());
    fresh.showQueue(QRect(900, 0, 24, 24));
    waitShown(fresh);
    EXPECT_EQ(fresh.dropdownView()->property("page").toString(), u"main"_s);
}

TEST_F(ViewsTest, EscapeHidesOnlyWhileShown)
{
    showPanel();
    QTest::keyClick(panel->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 10000));
    EXPECT_FALSE(panel->isVisible());

    // Hidden: Escape reaches another window unchanged.
    std::unique_ptr<QRasterWindow> other(otherWindow(QRect(50, 500, 100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    struct Seen : QObject
    {
        int escapes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                ++escapes;
            return false;
        }
    } seen;
    other->installEventFilter(&seen);
    QTest::keyClick(other.get(), Qt::Key_Escape);
    EXPECT_EQ(seen.escapes, 1);
}

TEST_F(ViewsTest, ClickOutsideHidesButNotInsideNorOnTheIcon)
{
    const QRect icon(900, 0, 24, 24);
    std::unique_ptr<QRasterWindow> tray(otherWindow(icon));
    std::unique_ptr<QRasterWindow> elsewhere(otherWindow(QRect(50, 500, 100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tray.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(elsewhere.get()));

    showPanel(icon);
    const QRect card = panel->cardGeometry();
    EXPECT_EQ(card, QRect(584, 30, 340, card.height()));
    QTest::mouseClick(panel->window(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_TRUE(panel->isVisible()) << "a click inside";

    // A click on the icon is the icon's: its action hides the panel once.
    QTest::mouseClick(tray.get(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(panel->isVisible());
    panel->toggle(icon);
    EXPECT_FALSE(panel->isVisible());
    panel->toggle(icon);
    EXPECT_TRUE(panel->isVisible());
    // Shown again and in front: what the hide and show did to the focus has arrived.
    waitShown(*panel);

    QTest::mouseClick(elsewhere.get(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(panel->isVisible()) << "a click outside";
    // The same click reaching the tray icon right after does not reopen it.
    panel->toggle(icon);
    EXPECT_FALSE(panel->isVisible());

    // Hidden: no monitors left, clicks elsewhere change nothing. Pacing: the
    // click comes after the time in which it would count as the same click.
    QTest::qWait(350);
    QTest::mouseClick(elsewhere.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ViewsTest, HeightFollowsTheShownPage)
{
    showPanel();
    const int mainHeight = panel->cardGeometry().height();
    const qreal fitting = panel->window()->rootObject()->property("contentHeight").toReal();
    EXPECT_EQ(mainHeight, int(std::min<qreal>(fitting, 640)));
    for (int i = 0; i < 30; ++i)
        manager->enqueuePaste(u"https://www.youtube.com/watch?v=aaaaaaaa%1"_s.arg(i, 3, 10, QLatin1Char('0')));
    // Laid out with the list, and the window measured and placed again.
    EXPECT_TRUE(settle([&] {
        const qreal grown = panel->window()->rootObject()->property("contentHeight").toReal();
        return grown > fitting && panel->cardGeometry().height() == int(std::min<qreal>(grown, 640));
    }));
    // The list stops growing at 280 points.
    EXPECT_LE(panel->cardGeometry().height(), mainHeight + 280);
    EXPECT_EQ(panel->cardGeometry().top(), 30) << "still 6 below the icon";
}

class PickImagesTest : public ViewsTest
{
public:
    void SetUp() override
    {
        ViewsTest::SetUp();
        server = std::make_unique<FixtureServer>(QStringList{u"www.gallery-test.com"_s, u"img.gallery-test.com"_s});
        server->mapHostsToLoopback();
        server->routeFixture(u"www.gallery-test.com"_s, u"/album"_s, u"app/gallery.html"_s);
        server->routeFixture(u"www.gallery-test.com"_s, u"/text"_s, u"app/plain.html"_s);
        server->routeText(u"www.gallery-test.com"_s, u"/gone"_s, "missing", 404);
    }

    void pick(std::optional<QString> address)
    {
        panel->pageAddress = [address] { return address; };
        manager->setPageImageNote(std::nullopt);
        bool changed = false;
        const auto connection = QObject::connect(manager.get(), &DownloadManager::pageImageNoteChanged,
                                                 [&] { changed = true; });
        panel->pickPageImages();
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed; }, 10000));
        QObject::disconnect(connection);
    }

    std::unique_ptr<FixtureServer> server;
};

TEST_F(PickImagesTest, ThePageListOrANote)
{
    showPanel();
    pick(u"https://www.gallery-test.com/album"_s);
    ASSERT_EQ(manager->pageImages().size(), 2) << "the icon is too small to list";
    EXPECT_EQ(manager->pageImages()[0].alt, u"港口的清晨"_s);
    EXPECT_EQ(manager->pageImageNote(), std::nullopt);
    EXPECT_TRUE(settle([&] { return shows(u"imagePage"_s) && findAll(u"imageCheck"_s).size() == 2; }));
    EXPECT_TRUE(find(u"imagePage"_s)->isVisible());
    EXPECT_EQ(findAll(u"imageCheck"_s).size(), 2);
    const auto page = server->requestsTo(u"www.gallery-test.com"_s, u"/album"_s);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].header(u"Referer"_s), std::nullopt);
    EXPECT_EQ(page[0].header(u"Cookie"_s), std::nullopt);

    const QList<PageImage> before = manager->pageImages();
    const struct
    {
        const char *what;
        std::optional<QString> address;
        const QString &note;
    } cases[] = {
        {"no address", std::nullopt, DropdownPageImages::noAddressNote},
        {"not public", u"http://127.0.0.1/album"_s, DropdownPageImages::noAddressNote},
        {"not a web address", u"file:///etc/passwd"_s, DropdownPageImages::noAddressNote},
        {"page without images", u"https://www.gallery-test.com/text"_s, DropdownPageImages::noImagesNote},
        {"failed fetch", u"https://www.gallery-test.com/gone"_s, DropdownPageImages::noImagesNote},
    };
    for (const auto &c : cases) {
        manager->setPageImages(before);
        pick(c.address);
        EXPECT_EQ(manager->pageImageNote(), c.note) << c.what;
        // Only a fetched page replaces the list.
        if (&c.note == &DropdownPageImages::noAddressNote) {
            EXPECT_EQ(manager->pageImages(), before) << c.what;
        } else {
            EXPECT_TRUE(manager->pageImages().isEmpty()) << c.what;
        }
    }
    EXPECT_TRUE(settle([&] { return shows(u"imageNote"_s); }));
    EXPECT_TRUE(find(u"imageNote"_s)->isVisible());
    EXPECT_EQ(find(u"imageNote"_s)->property("text").toString(), DropdownPageImages::noImagesNote);
}

// Prepared at start, the view is built hidden, follows the queue meanwhile
// and is the one the first show maps; it is drawn as a view built at the show.
TEST_F(ViewsTest, PreparedViewIsBuiltHiddenAndShownAsBuiltAtTheShow)
{
    ASSERT_EQ(panel->window(), nullptr);
    panel->prepareSoon();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->window() != nullptr; }, 10000));
    QQuickView *prepared = panel->window();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(prepared->handle(), nullptr) << "no window is made on the display before the show";

    addItem(u"https://www.youtube.com/watch?v=aaaaaaaaaaa"_s);
    showPanel();
    EXPECT_EQ(panel->window(), prepared);
    EXPECT_EQ(findAll(u"queueRow"_s).size(), 1);
    const QRect preparedCard = panel->cardGeometry();
    const QImage preparedShot = grab(u"prepared.png"_s);
    QQuickItem *field = find(u"pasteField"_s);
    const QRect fieldRect = rectIn(preparedShot, field); // its caret blinks
    panel->hide();

    DropdownPanel direct(manager.get(), settings.get(), tools.get());
    direct.show(QRect(900, 0, 24, 24));
    waitShown(direct);
    EXPECT_EQ(direct.cardGeometry(), preparedCard);
    const QImage directShot = direct.window()->grabWindow();
    ASSERT_EQ(directShot.size(), preparedShot.size());
    int differing = 0;
    for (int y = 0; y < directShot.height(); ++y)
        for (int x = 0; x < directShot.width(); ++x)
            if (!fieldRect.contains(x, y) && directShot.pixel(x, y) != preparedShot.pixel(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
    direct.hide();

    // A show before the prepare time builds at once; the later prepare keeps that view.
    DropdownPanel early(manager.get(), settings.get(), tools.get());
    early.prepareSoon();
    early.show(QRect(900, 0, 24, 24));
    QQuickView *built = early.window();
    ASSERT_NE(built, nullptr);
    // A timer due after the panel's has fired once the panel's has.
    bool past = false;
    QTimer::singleShot(DropdownPanel::prepareDelayMs + 1, [&] { past = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return past; }, 10000));
    EXPECT_EQ(early.window(), built);
    EXPECT_TRUE(early.isVisible());
    early.hide();
}

// The dropdown drawn on a real window and grabbed, checked for what a person
// would see. The pictures are kept in the test's folder under views-png/.
#include "test_views_harness.h"

#include "app/QtTranslations.h"
#include "settings/Copy.h"
#include "support/FixtureServer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// One line of the status table. The loop in the test hands the fields to a fresh DownloadItem
// through its setters, so a value outside the normal range, such as a progress of 1.7, reaches the
// view through the same calls as an ordinary one.
struct RowCase
{
    const char *link;
    DownloadStatus status;
    double progress;
    const char *speed;
    // Also gives the item the file on disk, the long file name and the thumbnail address. Only the
    // completed case sets it, so the other rows have no picture to load.
    bool withFile;
};

// Searches below one row only, because the rows repeat the same object names and a search from the
// window could not tell them apart. The callers use the result without testing it, so the name
// must exist in the row.
QQuickItem *inside(QQuickItem *row, const char *name) { return ViewsTest::findIn(row, QString::fromLatin1(name)); }

// Encodes a picture of a single colour in memory. PNG is lossless, so the test can later look for
// that same colour among the drawn pixels and know that the picture came from here.
QByteArray pngOf(const QColor &colour)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the array is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(ViewsTest, EmptyQueueShowsItsTextAndNoList)
{
    showPanel();
    grab(u"empty-queue.png"_s);
    EXPECT_TRUE(find(u"mainPage"_s)->isVisible());
    EXPECT_TRUE(find(u"emptyQueueText"_s)->isVisible());
    EXPECT_EQ(find(u"emptyQueueText"_s)->property("text").toString(), Copy::emptyQueue);
    EXPECT_FALSE(find(u"queueList"_s)->isVisible());
    EXPECT_EQ(find(u"folderPath"_s)->property("text").toString(), u"~/Downloads/飛梭"_s);

    // The first item replaces the text by the list.
    addItem(u"https://www.youtube.com/watch?v=aaaaaaaaaaa"_s);
    // The switch from text to list is waited for, since it need not have happened when addItem
    // returns. The visibility checks after it then say which half failed.
    EXPECT_TRUE(settle([&] { return shows(u"queueList"_s); }));
    EXPECT_FALSE(find(u"emptyQueueText"_s)->isVisible());
    EXPECT_TRUE(find(u"queueList"_s)->isVisible());
}

TEST_F(ViewsTest, OneRowPerStatusWithItsColoursButtonsAndBar)
{
    // The invented host name is answered by this local server, so the thumbnail needs no network.
    // The route has to exist before the panel is shown, because showing the rows can start the
    // fetch.
    FixtureServer server({u"thumbs.example-cdn.com"_s});
    server.mapHostsToLoopback();
    server.routeText(u"thumbs.example-cdn.com"_s, u"/t.png"_s, pngOf(QColor(200, 30, 160)));

    const QString file = home.filePath(u"clip.mp4"_s);
    {
        // The inner block closes the file at its end, so the bytes are written out before an item
        // points at it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The size is chosen to tell decimal from binary units: 5,300,000 bytes are 5.3 MB when
        // divided by 1,000,000, but about 5.05 when divided by 1,048,576. The row is expected to
        // say 5.3 MB.
        out.write(QByteArray(5'300'000, 'x'));
    }
    // Added oldest first, so the list shows them in the reverse order.
    const RowCase cases[] = {
        {"https://www.youtube.com/watch?v=ccccccccccc", DownloadStatus::cancelled, 0, "", false},
        {"https://www.youtube.com/watch?v=fffffffffff", DownloadStatus::failed, 0.3, "", false},
        {"https://www.youtube.com/watch?v=ddddddddddd", DownloadStatus::completed, 1.7, "3 MB/s", true},
        {"https://www.youtube.com/watch?v=rrrrrrrrrrr", DownloadStatus::running, 0.5, "2.1 MB/s", false},
        {"https://www.youtube.com/watch?v=zzzzzzzzzzz", DownloadStatus::running, 0, "", false},
        {"https://www.youtube.com/watch?v=qqqqqqqqqqq", DownloadStatus::queued, 0, "", false},
    };
    // The table holds edge values on purpose: a completed item with progress 1.7 and a left-over
    // speed, and a running item with progress 0 and no speed. The first must give a full bar and
    // no speed text, the second a bar that can still be seen.
    for (const RowCase &c : cases) {
        DownloadItem *item = addItem(QString::fromLatin1(c.link));
        item->setStatus(c.status);
        item->setProgress(c.progress);
        item->setSpeedText(QString::fromLatin1(c.speed));
        if (c.withFile) {
            item->setFilePath(file);
            item->setFilename(u"一段很長很長的影片名稱_開頭在這裡_中間還有很多字_結尾在這裡.mp4"_s);
            item->setThumbnailURL(u"https://thumbs.example-cdn.com/t.png"_s);
        }
    }
    showPanel();
    // The thumbnail arrives on its own time; the grab draws what is laid out then.
    EXPECT_TRUE(settle([&] {
        // One ready image is enough to stop waiting, as only the completed item was given a
        // thumbnail address.
        for (QQuickItem *image : findAll(u"rowThumbImage"_s))
            if (image->property("status").toInt() == 1)
                return true;
        return false;
    }));
    // The colour and pixel checks below read this one picture while the geometry comes from the
    // live items, so nothing may change the layout between the grab and the end of the loop.
    const QImage shot = grab(u"queue-rows.png"_s);

    const QList<QQuickItem *> rows = findAll(u"queueRow"_s);
    ASSERT_EQ(rows.size(), 6);
    const QColor accent = viewColour("accent"), green = viewColour("green"), red = viewColour("red");
    int checked = 0;
    for (QQuickItem *row : rows) {
        // What to expect is worked out from the row's own status and progress, not from its place
        // in the list, so the order in which findAll returns the rows does not matter.
        const auto status = DownloadStatus(row->property("status").toInt());
        const double progress = row->property("progress").toDouble();
        SCOPED_TRACE(label(status).toStdString() + " at " + std::to_string(progress));
        QQuickItem *word = inside(row, "rowStatus");
        EXPECT_EQ(word->property("text").toString(), label(status));
        const char *expected = status == DownloadStatus::completed ? "green"
            : status == DownloadStatus::failed                     ? "red"
            : status == DownloadStatus::cancelled                  ? "secondary"
                                                                   : "accent";
        // Drawn over the tile, the secondary colour's alpha reads as a grey.
        const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
        // Smoothed text edges blend with the background, so the ink is matched to the closest of
        // four named colours instead of being compared exactly. Queued and running rows both
        // expect the accent colour.
        EXPECT_EQ(nearest(inkColour(shot, rectIn(shot, word)),
                          {{u"accent"_s, accent}, {u"green"_s, green}, {u"red"_s, red}, {u"secondary"_s, grey}}),
                  QString::fromLatin1(expected))
            << "status word colour";

        const QString detail = inside(row, "rowDetail")->property("text").toString();
        // The detail starts with its separator because it is read on directly from the status
        // word, which is an item of its own.
        EXPECT_TRUE(detail.startsWith(u" · YouTube"_s)) << detail.toStdString();
        // Picks the running row that has a speed and leaves out the one at 0. Comparing with == is
        // sound here because 0.5 has an exact binary value.
        if (status == DownloadStatus::running && progress == 0.5) {
            EXPECT_EQ(detail, u" · YouTube · 2.1 MB/s"_s);
        }
        if (status == DownloadStatus::completed) {
            // The exact match also proves that the 3 MB/s set on this item is dropped once it is
            // completed, and that the file's size takes its place.
            EXPECT_EQ(detail, u" · YouTube · 5.3 MB"_s);
            const QString name = inside(row, "rowName")->property("text").toString();
            EXPECT_TRUE(name.endsWith(u".mp4"_s));
            EXPECT_EQ(inside(row, "rowThumbImage")->property("status").toInt(), 1) << "thumbnail loaded";
            // The colour is the one served as the thumbnail. The frame is 36 x 28, or 1008 square
            // units, so at scale 1 the limit of 200 pixels asks for about a fifth of it and leaves
            // room for rounded corners and cropping.
            EXPECT_GT(pixelsNear(shot, rectIn(shot, inside(row, "rowThumb")), QColor(200, 30, 160)), 200);
        }

        const bool active = status == DownloadStatus::queued || status == DownloadStatus::running;
        const bool stopped = status == DownloadStatus::failed || status == DownloadStatus::cancelled;
        // The three conditions exclude one another and together cover the five statuses, so a row
        // has exactly one of these buttons enabled: cancel while active, retry when stopped,
        // reveal when completed.
        EXPECT_EQ(inside(row, "cancelButton")->isEnabled(), active);
        EXPECT_EQ(inside(row, "retryButton")->isEnabled(), stopped);
        EXPECT_EQ(inside(row, "revealButton")->isEnabled(), status == DownloadStatus::completed);

        QQuickItem *bar = inside(row, "bar");
        const bool barShown = status == DownloadStatus::running || status == DownloadStatus::completed
            || status == DownloadStatus::failed;
        EXPECT_EQ(bar->isVisible(), barShown);
        if (!barShown)
            continue;
        const qreal track = bar->width();
        const qreal fill = inside(row, "barFill")->width();
        // The expected fill is capped at the track and never thinner than 2 units. On a track 200
        // wide, progress 0.3 gives 60, progress 0 gives 2 instead of nothing, and 1.7 gives 200
        // instead of 340.
        const qreal want = progress >= 1 ? track : std::max(progress * track, 2.0);
        EXPECT_NEAR(fill, want, 0.5);
        // The fill as drawn: its coloured pixels along the bar's middle line.
        const QRect barRect = rectIn(shot, bar);
        const QColor tint = status == DownloadStatus::completed ? green
            : status == DownloadStatus::failed                  ? red
                                                                : accent;
        // Counts in a strip one pixel high, so the number of matching pixels is the drawn length
        // of the fill. The tolerance of 60 admits pixels slightly off the pure tint.
        const int drawn = pixelsNear(shot, QRect(barRect.left(), barRect.center().y(), barRect.width(), 1), tint, 60);
        // Item widths are in window units but the picture may have more pixels. If the grab is
        // twice as wide as the window, a fill of 100 units should cover 200 pixels, and the
        // allowed error grows from 3 to 6.
        const qreal scale = shot.width() / qreal(panel->window()->width());
        EXPECT_NEAR(drawn, want * scale, 3 * scale) << "drawn fill";
        ++checked;
    }
    // Two running rows, one completed and one failed have a bar. Without this count, rows skipped
    // by the continue above could hide a bar that was never measured.
    EXPECT_EQ(checked, 4);
}

TEST_F(ViewsTest, SettingsPageFollowsTheSettings)
{
    settings->setStatusNote(Copy::loginItemFailed);
    showPanel();
    // mouseClick takes window coordinates, so the point inside the button is mapped to the scene
    // first. The click then has to find the button as a person's would.
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      find(u"settingsButton"_s)->mapToScene(QPointF(6, 6)).toPoint());
    EXPECT_TRUE(settle([&] { return shows(u"settingsPage"_s); }));
    ASSERT_TRUE(find(u"settingsPage"_s)->isVisible());
    EXPECT_FALSE(find(u"mainPage"_s)->isVisible());
    grab(u"settings.png"_s);

    EXPECT_EQ(find(u"concurrentLabel"_s)->property("text").toString(), Copy::concurrent + u"：3"_s);
    // The label is read straight after the setter, with no waiting, so the page must follow the
    // setting within the same call. At 6 the up button goes off and at 1 the down button does,
    // which fixes the range at 1 to 6.
    settings->setMaxConcurrent(6);
    EXPECT_EQ(find(u"concurrentLabel"_s)->property("text").toString(), Copy::concurrent + u"：6"_s);
    EXPECT_FALSE(find(u"concurrentUp"_s)->isEnabled());
    EXPECT_TRUE(find(u"concurrentDown"_s)->isEnabled());
    settings->setMaxConcurrent(1);
    EXPECT_FALSE(find(u"concurrentDown"_s)->isEnabled());

    QQuickItem *picker = find(u"cookiePicker"_s);
    // Reads the titles through the control's own textAt, called by name because the picker is held
    // only as a plain QQuickItem. It asks afresh at each call, so it also sees an entry added
    // after a setting changes.
    const auto titlesOf = [picker] {
        QStringList titles;
        for (int i = 0; i < picker->property("count").toInt(); ++i) {
            QString title;
            QMetaObject::invokeMethod(picker, "textAt", Q_RETURN_ARG(QString, title), Q_ARG(int, i));
            titles << title;
        }
        return titles;
    };
    EXPECT_EQ(titlesOf(), (QStringList{u"不使用"_s, u"Chrome"_s, u"Chromium"_s, u"Firefox"_s}));
    // The raw value is matched to a position in the list above: no browser is 0, Chrome 1,
    // Chromium 2, and so Firefox 3.
    settings->setCookieBrowserRaw(u"firefox"_s);
    EXPECT_EQ(picker->property("currentIndex").toInt(), 3);
    // A Safari choice stored earlier is shown as it is, after the offered ones.
    settings->setCookieBrowserRaw(u"safari"_s);
    EXPECT_EQ(titlesOf(), (QStringList{u"不使用"_s, u"Chrome"_s, u"Chromium"_s, u"Firefox"_s, u"Safari"_s}));
    EXPECT_EQ(picker->property("currentIndex").toInt(), 4);

    EXPECT_TRUE(findAll(u"automationButton"_s).isEmpty()) << "no browser scripting on this desktop";
    EXPECT_EQ(find(u"settingsFolderPath"_s)->property("text").toString(), u"~/Downloads/飛梭"_s);
    EXPECT_TRUE(find(u"statusNote"_s)->isVisible());
    settings->setStatusNote(QString());
    EXPECT_FALSE(find(u"statusNote"_s)->isVisible());
    // The state of the tools depends on the machine and on what the installer is doing, so these
    // two expectations are taken from the tools object instead of being fixed.
    EXPECT_EQ(find(u"toolsMessage"_s)->isVisible(), !tools->message().isEmpty());
    EXPECT_EQ(find(u"installButton"_s)->isEnabled(), !tools->busy());
    EXPECT_TRUE(find(u"ytDlpStatus"_s)->property("text").toString().startsWith(u"yt-dlp："_s));

    // Page images arriving meanwhile wait behind the settings page.
    manager->setPageImageNote(u"note"_s);
    EXPECT_TRUE(settle());
    EXPECT_TRUE(find(u"settingsPage"_s)->isVisible());
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      find(u"settingsBack"_s)->mapToScene(QPointF(6, 6)).toPoint());
    // The note alone, without any images, is enough to make the image page the one behind the
    // settings.
    EXPECT_TRUE(settle([&] { return shows(u"imagePage"_s); }));
    EXPECT_TRUE(find(u"imagePage"_s)->isVisible());
}

TEST_F(ViewsTest, ImagePageTicksAndDownloadsInListOrder)
{
    FixtureServer server({u"img.gallery-test.com"_s});
    server.mapHostsToLoopback();
    server.routeText(u"img.gallery-test.com"_s, u"/a.png"_s, pngOf(QColor(20, 160, 220)));
    const PageImage first{
        u"https://img.gallery-test.com/a.png"_s, {u"https://img.gallery-test.com/a.png"_s}, 800, u"港口的清晨"_s};
    const PageImage second{
        u"https://img.gallery-test.com/b.png"_s, {u"https://img.gallery-test.com/b.png"_s}, 640, QString()};
    manager->setPageImages({first, second});
    showPanel();
    ASSERT_TRUE(find(u"imagePage"_s)->isVisible());
    grab(u"image-page.png"_s);

    QList<QQuickItem *> boxes = findAll(u"imageCheck"_s);
    ASSERT_EQ(boxes.size(), 2);
    // The order of the search result is not relied on. Sorting by height on the page makes index 0
    // the first image and index 1 the second, which the label checks then confirm.
    std::sort(boxes.begin(), boxes.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    const auto labelOf = [](QQuickItem *box) {
        return ViewsTest::findIn(box, u"imageLabel"_s)->property("text").toString();
    };
    EXPECT_EQ(labelOf(boxes[0]), u"港口的清晨"_s);
    EXPECT_EQ(labelOf(boxes[1]), second.url) << "an empty alternative text shows the address";

    QQuickItem *selected = find(u"downloadSelected"_s);
    EXPECT_EQ(selected->property("text").toString(), Copy::downloadSelected + u" 0"_s);
    EXPECT_FALSE(selected->isEnabled());
    EXPECT_TRUE(find(u"downloadAll"_s)->isEnabled());

    // Ticked second first; the queue still gets them in list order.
    int ticked = 0;
    for (QQuickItem *box : {boxes[1], boxes[0]}) {
        QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                          box->mapToScene(QPointF(8, box->height() / 2)).toPoint());
        ++ticked;
        // The counter is waited for after each click, so the next click or the download starts
        // only when the tick has been taken in.
        EXPECT_TRUE(settle([&] {
            return selected->property("text").toString() == Copy::downloadSelected + u" "_s + QString::number(ticked);
        }));
    }
    EXPECT_EQ(selected->property("text").toString(), Copy::downloadSelected + u" 2"_s);
    QTest::mouseClick(panel->window(), Qt::LeftButton, {}, selected->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_TRUE(settle([&] { return manager->items().size() == 2 && shows(u"mainPage"_s); }));
    ASSERT_EQ(manager->items().size(), 2);
    // Newest first: the second image was queued last.
    EXPECT_EQ(manager->items()[1]->sourceURL(), first.url);
    EXPECT_EQ(manager->items()[0]->sourceURL(), second.url);
    // Queueing empties the page's list, and with neither images nor a note left nothing holds the
    // image page open.
    EXPECT_TRUE(manager->pageImages().isEmpty());
    EXPECT_TRUE(find(u"mainPage"_s)->isVisible()) << "no note: back to the main page";

    // With a note the page stays, with an empty list and both buttons off.
    manager->setPageImages({first});
    manager->setPageImageNote(u"note"_s);
    EXPECT_TRUE(settle([&] { return shows(u"downloadAll"_s); }));
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      find(u"downloadAll"_s)->mapToScene(QPointF(10, 10)).toPoint());
    // The first image is already in the queue from the step before, and queueing it again still
    // adds an item: 2 + 1 = 3.
    EXPECT_TRUE(settle([&] { return manager->items().size() == 3; }));
    EXPECT_EQ(manager->items().size(), 3);
    EXPECT_TRUE(find(u"imagePage"_s)->isVisible());
    EXPECT_FALSE(find(u"downloadAll"_s)->isEnabled());
    EXPECT_FALSE(find(u"downloadSelected"_s)->isEnabled());
    EXPECT_TRUE(find(u"imageNote"_s)->isVisible());

    // Back clears the note too.
    QTest::mouseClick(panel->window(), Qt::LeftButton, {}, find(u"imagesBack"_s)->mapToScene(QPointF(6, 6)).toPoint());
    EXPECT_TRUE(settle([&] { return !manager->pageImageNote() && shows(u"mainPage"_s); }));
    EXPECT_EQ(manager->pageImageNote(), std::nullopt);
    EXPECT_TRUE(find(u"mainPage"_s)->isVisible());
}

TEST_F(ViewsTest, HoverSwitchWritesTheSettingAndFollowsIt)
{
    showPanel();
    QQuickItem *glyph = find(u"hoverGlyph"_s);
    EXPECT_EQ(glyph->property("name").toString(), u"cursorarrow"_s);
    QQuickItem *toggle = find(u"hoverSwitch"_s);
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    EXPECT_TRUE(settle([&] { return !settings->hoverEnabled(); }));
    EXPECT_FALSE(settings->hoverEnabled());
    EXPECT_EQ(glyph->property("name").toString(), u"pause.circle"_s);
    // The other direction: the click has changed the control's own checked state, and it must
    // still follow the setting afterwards.
    settings->setHoverEnabled(true);
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(glyph->property("name").toString(), u"cursorarrow"_s);
}

TEST_F(ViewsTest, HoverSwitchHintsWhileAccessibilityIsOff)
{
    showPanel();
    QQuickItem *hint = find(u"hoverAccessHint"_s);
    EXPECT_FALSE(hint->isVisible()) << "trusted by default";
    // The hint needs both conditions, hover switched on and access missing. The steps below take
    // away one and then the other, and either is enough to hide it.
    panel->setAccessTrusted(false);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->property("text").toString(), Copy::hoverNeedsAccess);
    grab(u"hover-access-hint.png"_s);
    settings->setHoverEnabled(false);
    EXPECT_FALSE(hint->isVisible()) << "switched off: nothing to explain";
    settings->setHoverEnabled(true);
    panel->setAccessTrusted(true);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(ViewsTest, FolderChooserSetsTheDownloadFolderOrNothing)
{
    // Qt's own labels in the user's language (Debian's qt6-translations-l10n).
    QTranslator *qtTexts = QtTranslations::install(viewsApp(), QLocale(QLocale::Chinese, QLocale::Taiwan));
    ASSERT_NE(qtTexts, nullptr) << "no Qt translations for zh_TW";
    // Two separate folders, so that a cancelled dialog and an accepted one leave different paths
    // in the setting.
    QTemporaryDir current;
    QTemporaryDir chosen;
    settings->setDownloadDirectory(current.path());
    showPanel();
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      find(u"settingsButton"_s)->mapToScene(QPointF(6, 6)).toPoint());
    ASSERT_TRUE(settle([&] { return shows(u"chooseFolderButton"_s); }));
    QQuickItem *button = find(u"chooseFolderButton"_s);
    const QPoint at = button->mapToScene(QPointF(10, 10)).toPoint();
    // Resolves symbolic links, so a temporary folder reached by two spellings compares equal. Qt
    // returns an empty string for a path that does not exist, so both sides must name existing
    // folders.
    const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };

    // The dialog runs modally inside the click; the test answers it from a timer.
    bool answered = false;
    // Has to be called before the click that opens the dialog, because that click does not return
    // until the dialog is closed.
    const auto answer = [&](bool accept, const QString &startsIn) {
        answered = false;
        // The two arguments are copied because this function has returned when the timer fires.
        // The variables taken by reference belong to the test body, which is still running then.
        QTimer::singleShot(300, [&, accept, startsIn] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A failed assertion leaves only this callback. The answered flag then stays false, so
            // the wait for a closed dialog fails too.
            ASSERT_NE(dialog, nullptr);
            answered = true;
            EXPECT_EQ(dialog->windowTitle(), Copy::chooseFolderMessage);
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), Copy::choose);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(canonical(dialog->directory().absolutePath()), canonical(startsIn))
                << "opens at the download folder";
            // The application sets the accept label itself, so that one says nothing about the
            // translator. This label is left to Qt and shows whether its own texts were
            // translated.
            const QString lookIn = dialog->labelText(QFileDialog::LookIn);
            EXPECT_FALSE(lookIn.isEmpty());
            EXPECT_NE(lookIn, u"Look in:"_s) << "Qt's labels are translated";
            if (accept) {
                // With nothing typed, a folder chooser answers the folder it shows.
                dialog->setDirectory(chosen.path());
                // accept is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept();
            } else {
                // Escape belongs to the dialog, not to the dropdown behind it.
                QTest::keyClick(dialog, Qt::Key_Escape);
                // If Escape had no effect, the dialog is closed here all the same, since otherwise
                // the click that opened it would never return and the test would hang instead of
                // failing.
                if (dialog->isVisible()) {
                    ADD_FAILURE() << "Escape did not reach the dialog";
                    dialog->reject();
                }
            }
        });
    };
    // A missing modal dialog proves nothing by itself, as there is none before the click either.
    // The flag shows that one was really open and was answered.
    const auto closed = [&] { return answered && !QApplication::activeModalWidget(); };
    answer(false, current.path());
    QTest::mouseClick(panel->window(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(settle(closed));
    // Nothing may happen: the focus the closed dialog gives up reaches the dropdown later.
    QTest::qWait(500);
    EXPECT_TRUE(answered);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Escape closed the dialog";
    EXPECT_TRUE(panel->isVisible()) << "and left the dropdown open";
    EXPECT_TRUE(settle([&] { return QGuiApplication::focusWindow() == panel->window(); }))
        << "with the focus back in it";
    EXPECT_EQ(settings->downloadDirectory(), current.path()) << "cancelled";

    // A download folder not made yet: the chooser opens at its nearest existing parent.
    settings->setDownloadDirectory(current.filePath(u"not/yet"_s));
    showPanel();
    answer(true, current.path());
    QTest::mouseClick(panel->window(), Qt::LeftButton, {},
                      find(u"chooseFolderButton"_s)->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_TRUE(settle(closed));
    EXPECT_TRUE(answered);
    EXPECT_EQ(canonical(settings->downloadDirectory()), canonical(chosen.path()));
    // The translator works for the whole application, so leaving it installed would change Qt's
    // labels in later tests of the same program.
    QCoreApplication::removeTranslator(qtTexts);
    delete qtTexts;
}

TEST_F(ViewsTest, ThumbnailsComeOnlyFromPublicAddresses)
{
    FixtureServer server({u"thumbs.example-cdn.com"_s});
    server.mapHostsToLoopback();
    // The route answers under any host name, so the loopback addresses would deliver a picture if
    // they were asked. A thumbnail that stays away was therefore refused by the application, not
    // missing on the server.
    server.routeText(u"*"_s, u"/t.png"_s, pngOf(QColor(200, 30, 160)));
    const char *addresses[] = {
        "https://thumbs.example-cdn.com/t.png",
        "http://127.0.0.1:%1/t.png",
        "http://localhost:%1/t.png",
        "file:///etc/hostname",
        "not a url at all",
    };
    for (const char *one : addresses) {
        DownloadItem *item = addItem(u"https://www.youtube.com/watch?v=ttttttttttt"_s);
        QString address = QString::fromLatin1(one);
        // Puts the server's real port into the two loopback addresses. The other three have no
        // placeholder and stay as they are.
        address.replace(u"%1"_s, QString::number(server.httpPort()));
        item->setThumbnailURL(address);
    }
    showPanel();
    // Every image has either arrived or failed (1 ready, 3 error).
    const auto settled = [&] {
        for (QQuickItem *image : findAll(u"rowThumbImage"_s)) {
            const int status = image->property("status").toInt();
            // An image with an empty source never becomes ready or failed, so it counts as
            // settled. Otherwise a refused address that leaves the source empty would hold the
            // wait until its time ran out.
            if (status != 1 && status != 3 && !image->property("source").toString().isEmpty())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(settled, 10000));
    grab(u"thumbnails.png"_s);
    int loaded = 0;
    for (QQuickItem *row : findAll(u"queueRow"_s)) {
        const bool ready = inside(row, "rowThumbImage")->property("status").toInt() == 1;
        loaded += ready;
        if (!ready) {
            // The placeholder fill shows in the rounded 36 x 28 frame.
            QQuickItem *frame = inside(row, "rowThumb");
            EXPECT_EQ(QSizeF(frame->width(), frame->height()), QSizeF(36, 28));
            EXPECT_DOUBLE_EQ(frame->property("radius").toReal(), 6);
        }
    }
    EXPECT_EQ(loaded, 1);
    // The number of loaded pictures would miss a request that was sent and its answer thrown away.
    // The server's own record shows that none was sent.
    EXPECT_EQ(server.requests().size(), 1) << "only the public address was asked";
}

// A finished image row shows the picture it saved, read from the disk; a file
// address that is not the item's own saved file is refused like any other
// non-public address, and a saved video keeps the placeholder.
TEST_F(ViewsTest, FinishedImageRowShowsTheSavedPicture)
{
    const auto save = [&](const QString &name, const QByteArray &bytes) {
        QFile out(home.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    const QString picture = save(u"photo 1.png"_s, pngOf(QColor(30, 90, 220)));
    const QString other = save(u"other.png"_s, pngOf(QColor(30, 90, 220)));
    const QString video = save(u"clip.mp4"_s, QByteArray(4096, 'x'));
    const auto fileURL = [](const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); };
    const struct
    {
        const char *what;
        QString thumbnail;
        QString file;
        bool shown;
    } cases[] = {
        {"its saved picture", fileURL(picture), picture, true},
        {"another file's address", fileURL(other), picture, false},
        {"a file address with no saved file", fileURL(other), QString(), false},
        {"a saved video", fileURL(video), video, false},
    };
    // Added oldest first: the list shows the last case on top.
    for (const auto &c : cases) {
        DownloadItem *item = addItem(u"https://images.example.org/photo.png"_s);
        item->setStatus(DownloadStatus::completed);
        item->setProgress(1);
        item->setFilePath(c.file);
        item->setThumbnailURL(c.thumbnail);
    }
    showPanel();
    const QList<QQuickItem *> rows = findAll(u"queueRow"_s);
    ASSERT_EQ(rows.size(), std::size(cases));
    const auto settled = [&] {
        for (QQuickItem *row : rows) {
            QQuickItem *image = inside(row, "rowThumbImage");
            const int status = image->property("status").toInt();
            if (status != 1 && status != 3 && !image->property("source").toString().isEmpty())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(settle(settled));
    const QImage shot = grab(u"saved-picture-rows.png"_s);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &c = cases[std::size(cases) - 1 - i];
        SCOPED_TRACE(c.what);
        QQuickItem *row = rows[i];
        EXPECT_EQ(inside(row, "rowThumbImage")->property("status").toInt() == 1, c.shown);
        const int blue = pixelsNear(shot, rectIn(shot, inside(row, "rowThumb")), QColor(30, 90, 220));
        if (c.shown)
            EXPECT_GT(blue, 200) << "the picture as drawn";
        else
            EXPECT_EQ(blue, 0) << "the placeholder";
    }
}

// Titles and alternative texts come from web pages: markup in them is shown as
// it stands, and an image it names is never fetched by the view itself.
TEST_F(ViewsTest, OutsideTextsShowAsPlainTextAndFetchNothing)
{
    FixtureServer server({u"thumbs.example-cdn.com"_s});
    server.mapHostsToLoopback();
    server.routeText(u"*"_s, u"/t.png"_s, pngOf(QColor(200, 30, 160)));
    // The picture named in the markup is really served, so a view that did read the markup would
    // fetch it and leave a request for the last check to find.
    server.routeText(u"*"_s, u"/markup.png"_s, pngOf(QColor(20, 30, 160)));
    const QString markup = u"<img src=\"http://127.0.0.1:%1/markup.png\"><b>粗體</b>"_s.arg(server.httpPort());

    // Every text item of the dropdown shown now.
    const auto expectAllPlain = [&] {
        QList<QQuickItem *> texts;
        // A std::function, because the walk calls itself for the children and a plain lambda has
        // no name to call.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *from) {
            for (QQuickItem *child : from->childItems()) {
                // Empty ones (a control's unused label) show nothing at all.
                if (qstrcmp(child->metaObject()->className(), "QQuickText") == 0
                    && !child->property("text").toString().isEmpty())
                    texts.append(child);
                walk(child);
            }
        };
        walk(panel->window()->rootObject());
        // Guards against an empty search, in which the loop below would pass without checking
        // anything.
        ASSERT_GT(texts.size(), 3);
        for (QQuickItem *text : texts)
            EXPECT_EQ(text->property("textFormat").toInt(), 0 /* Text.PlainText */)
                << text->objectName().toStdString() << " in " << text->parentItem()->metaObject()->className() << " "
                << text->parentItem()->objectName().toStdString() << ": "
                << text->property("text").toString().toStdString();
    };

    DownloadItem *item = addItem(u"https://www.youtube.com/watch?v=ppppppppppp"_s);
    item->setTitle(markup);
    item->setThumbnailURL(u"https://thumbs.example-cdn.com/t.png"_s);
    showPanel();
    expectAllPlain();
    EXPECT_EQ(find(u"rowName"_s)->property("text").toString(), markup);
    // The row's own thumbnail arrives through the same server; the markup's image is never asked for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find(u"rowThumbImage"_s)->property("status").toInt() == 1; }, 10000));

    manager->setPageImages({PageImage{
        u"https://thumbs.example-cdn.com/p.png"_s, {u"https://thumbs.example-cdn.com/p.png"_s}, 640, markup}});
    // The label does not exist until the image page has been built, so the wait is for the search
    // to return something at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findIn(panel->window()->rootObject(), u"imageLabel"_s); }, 10000));
    EXPECT_EQ(find(u"imageLabel"_s)->property("text").toString(), markup);
    // Run a second time because the image page brings in texts that were not there when the queue
    // was checked.
    expectAllPlain();
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.target.startsWith(u"/markup.png"_s));
}

// At quit the views go with a thumbnail still on its way: the fetch is given
// up, not waited for to its own time limits (25 and 40 seconds).
TEST_F(ViewsTest, ClosingGivesUpAThumbnailInFlight)
{
    FixtureServer server({u"thumbs.example-cdn.com"_s});
    server.mapHostsToLoopback();
    FixtureServer::Response never;
    never.body = pngOf(QColor(10, 10, 10));
    // Longer than both time limits of the fetch, so the answer cannot arrive and end the wait by
    // itself.
    never.delaySeconds = 120;
    server.route(u"thumbs.example-cdn.com"_s, u"/never.png"_s, never);
    DownloadItem *item = addItem(u"https://www.youtube.com/watch?v=nnnnnnnnnnn"_s);
    item->setThumbnailURL(u"https://thumbs.example-cdn.com/never.png"_s);
    showPanel();
    // The request must have reached the server before the panel goes. Closing earlier could find
    // no transfer under way and would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !server.requestsTo(u"thumbs.example-cdn.com"_s, u"/never.png"_s).isEmpty(); }, 10000));

    QElapsedTimer closing;
    closing.start();
    // Destroying the panel is the step being timed. The limit of 5 seconds lies well below the
    // shorter time limit of 25, so waiting for either limit would fail the test.
    panel.reset();
    EXPECT_LT(closing.elapsed(), 5000);
}

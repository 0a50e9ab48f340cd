/*
 * Pins down the plain calculations behind the dropdown: the size, path and detail texts, the
 * per-status rules of a queue row, and the height and position of the panel. Most tests walk a
 * table of inputs and expected results, so a new case is usually one more row. The loops use
 * EXPECT and print or trace the row's input, so one failing row is named and the rest still run.
 * No window is opened; only the file size test touches the disk, inside a temporary directory.
 */
#include "app/DropdownPlacement.h"
#include "app/FileSizeText.h"
#include "app/QueueRowRules.h"
#include "app/ShortPath.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace QueueRowRules;

TEST(FileSizeText, DecimalUnitsAndTheirRounding)
{
    // The unit is chosen before rounding: 999'999'999 is below a thousand million, so it stays in
    // MB and rounds up to "1000.0 MB", not "1.00 GB". A single byte still gives "0 KB", while zero
    // and negative counts give no text.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {1'234'567'890, "1.23 GB"},
        {1'000'000'000, "1.00 GB"},
        {999'999'999, "1000.0 MB"},
        {5'300'000, "5.3 MB"},
        {1'000'000, "1.0 MB"},
        {999'999, "1000 KB"},
        {400, "0 KB"},
        {1, "0 KB"},
        {0, ""},
        {-5, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileSizeText::forBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(FileSizeText, ReadsTheFileAgainAndIsEmptyWhenItIsGone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"clip.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5'300'000, 'x'));
    // Closing flushes the buffered bytes, so the size read by path next is the full 5'300'000.
    file.close();
    EXPECT_EQ(FileSizeText::forFile(path), u"5.3 MB"_s);
    // The same path with a new length: a size remembered per path would still say "5.3 MB" here.
    ASSERT_TRUE(file.resize(2'000));
    EXPECT_EQ(FileSizeText::forFile(path), u"2 KB"_s);
    QFile::remove(path);
    EXPECT_EQ(FileSizeText::forFile(path), QString());
    EXPECT_EQ(FileSizeText::forFile(QString()), QString());
}

TEST(ShortPath, HomeBecomesTildeOnlyAsAWholeComponent)
{
    const QString home = u"/home/al"_s;
    // A matching prefix is not enough: "/home/alx" starts with "/home/al" but stays whole, because
    // the home must end at a slash or at the end of the path.
    const struct
    {
        const char *path;
        const char *shown;
    } cases[] = {
        {"/home/al/Downloads/x", "~/Downloads/x"},
        {"/home/al", "~"},
        {"/home/al/", "~/"},
        {"/home/alx/Downloads", "/home/alx/Downloads"},
        {"/media/usb/飛梭", "/media/usb/飛梭"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortPath::shorten(QString::fromUtf8(c.path), home), QString::fromUtf8(c.shown)) << c.path;
    // With "/" as home every absolute path would match, so such a home shortens nothing.
    EXPECT_EQ(ShortPath::shorten(u"/srv/x"_s, u"/"_s), u"/srv/x"_s);
}

TEST(QueueRowRules, StatusColoursButtonsAndBar)
{
    const struct
    {
        DownloadStatus status;
        Tint word, bar;
        bool showsBar, cancel, retry;
    } cases[] = {
        {DownloadStatus::queued, Tint::accent, Tint::accent, false, true, false},
        {DownloadStatus::running, Tint::accent, Tint::accent, true, true, false},
        {DownloadStatus::completed, Tint::green, Tint::green, true, false, false},
        {DownloadStatus::failed, Tint::red, Tint::red, true, false, true},
        {DownloadStatus::cancelled, Tint::secondary, Tint::accent, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(label(c.status).toStdString());
        EXPECT_EQ(statusTint(c.status), c.word);
        EXPECT_EQ(showsBar(c.status), c.showsBar);
        // The bar's colour counts only where a bar is shown; the bar entries for queued and
        // cancelled are not compared.
        if (c.showsBar) {
            EXPECT_EQ(barTint(c.status), c.bar);
        }
        EXPECT_EQ(canCancel(c.status), c.cancel);
        EXPECT_EQ(canRetry(c.status), c.retry);
    }
    EXPECT_TRUE(canReveal(u"/tmp/a.mp4"_s));
    EXPECT_FALSE(canReveal(QString()));
}

TEST(QueueRowRules, DetailLineParts)
{
    // Each part brings its own leading separator, so an empty speed or size leaves no stray dot
    // behind.
    const struct
    {
        DownloadStatus status;
        const char *site, *speed, *size, *text;
    } cases[] = {
        {DownloadStatus::queued, "YouTube", "", "", " · YouTube"},
        {DownloadStatus::running, "YouTube", "", "", " · YouTube"},
        {DownloadStatus::running, "YouTube", "2.1 MB/s", "", " · YouTube · 2.1 MB/s"},
        // The speed belongs to a running item only.
        {DownloadStatus::completed, "X", "2.1 MB/s", "5.3 MB", " · X · 5.3 MB"},
        {DownloadStatus::failed, "X", "", "", " · X"},
        // The site label stands even when empty.
        {DownloadStatus::cancelled, "", "", "", " · "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            detailText(c.status, QString::fromUtf8(c.site), QString::fromUtf8(c.speed), QString::fromUtf8(c.size)),
            QString::fromUtf8(c.text))
            << c.text;
}

TEST(QueueRowRules, FillNeverExceedsTheTrackNorShrinksBelowTwo)
{
    // The fill is progress times width, held between 2 and the width: 0.001 of 300 is 0.3 and
    // becomes 2, 1.7 gives 510 and becomes 300. NaN must land on 2 as well; comparisons with NaN
    // are false, so reordering a min or max can break that row.
    const struct
    {
        double progress;
        qreal width, fill;
    } cases[] = {
        {0, 300, 2},  {0.5, 300, 150}, {1, 300, 300}, {1.7, 300, 300},
        {-1, 300, 2}, {0.001, 300, 2}, {0.5, 2, 2},   {std::numeric_limits<double>::quiet_NaN(), 300, 2},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(fillWidth(c.progress, c.width), c.fill) << c.progress << " of " << c.width;
}

TEST(DropdownPlacement, HeightFromTheContent)
{
    // Heights up to 80 are replaced by 420, from 81 the content's own height is used, and 640 is
    // the ceiling.
    const struct
    {
        qreal fitting, height;
    } cases[] = {{0, 420}, {80, 420}, {81, 81}, {500, 500}, {640, 640}, {900, 640}};
    for (const auto &c : cases)
        EXPECT_EQ(DropdownPlacement::panelHeight(c.fitting), c.height) << c.fitting;
}

TEST(DropdownPlacement, UnderTheIconInsideTheScreen)
{
    // Qt coordinates (y down); a 1280 x 800 screen whose top 24 points are a panel.
    const QRectF screen(0, 24, 1280, 776);
    // Across, the right edges line up: 900 + 24 - 340 = 584. The result keeps 8 from the screen's
    // sides, so 946 is pulled back to 1280 - 8 - 340 = 932. Down, the top is 24 + 6 = 30; if fewer
    // than 8 would remain below, the panel goes above instead, at 776 - 6 - 420 = 350. That upper
    // position is not clamped, hence -326.
    const struct
    {
        const char *what;
        QRectF icon;
        std::optional<QRectF> visible;
        qreal height;
        QRectF frame;
    } cases[] = {
        {"right edges aligned, 6 below", {900, 0, 24, 24}, screen, 420, {584, 30, 340, 420}},
        {"pushed in from the right edge", {1262, 0, 24, 24}, screen, 420, {932, 30, 340, 420}},
        {"pushed in from the left edge", {10, 0, 24, 24}, screen, 420, {8, 30, 340, 420}},
        {"no room below: above the icon", {900, 776, 24, 24}, QRectF(0, 0, 1280, 800), 420, {584, 350, 340, 420}},
        {"exactly 8 left below stays below", {900, 0, 24, 24}, QRectF(0, 0, 1280, 458), 420, {584, 30, 340, 420}},
        {"7 left below goes above", {900, 100, 24, 24}, QRectF(0, 0, 1280, 557), 420, {584, -326, 340, 420}},
        {"no screen: no clamping", {1262, 0, 24, 24}, std::nullopt, 500, {946, 30, 340, 500}},
        {"second screen to the right", {2500, 0, 24, 24}, QRectF(1280, 0, 1280, 1024), 640, {2184, 30, 340, 640}},
    };
    for (const auto &c : cases) {
        // The y-up space's anchor must not matter.
        for (qreal top : {800.0, 1024.0, 0.0})
            EXPECT_EQ(DropdownPlacement::place(c.icon, c.visible, c.height, top), c.frame) << c.what << " top " << top;
    }
}

// The tray icon's picture: an icon theme's installed copy wins over the copy
// in the resources, also once the hover setting dims it.
#include "test_views_harness.h"

#include "app/StatusItem.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A hicolor theme under `root` holding a red disc as the application's icon.
bool installRedCopy(const QString &root)
{
    const QByteArray index = "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                             "[scalable/apps]\nSize=48\nMinSize=1\nMaxSize=512\nType=Scalable\n";
    const QByteArray disc = "<svg xmlns='http://www.w3.org/2000/svg' width='18' height='18'>"
                            "<circle cx='9' cy='9' r='9' fill='#ff0000'/></svg>";
    return writeFile(root + u"/hicolor/index.theme"_s, index)
        && writeFile(root + u"/hicolor/scalable/apps/"_s + StatusItem::iconName + u".svg"_s, disc);
}

// The colour the tray draws left of the icon's centre, on the disc.
QColor discColour(const StatusItem &item) { return item.tray()->icon().pixmap(22, 22).toImage().pixelColor(5, 11); }

} // namespace

TEST(StatusItemIcon, AnInstalledThemeCopyWinsOverTheResources)
{
    viewsApp();
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    // Only this folder is searched, so the machine's own themes play no part.
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(u"hicolor"_s);
    {
        // Nothing installed: the accent green of the resources' copy.
        StatusItem item;
        item.show();
        const QColor colour = discColour(item);
        EXPECT_GT(colour.green(), colour.red() + 60) << colour.name().toStdString();
        EXPECT_FALSE(item.usesFallbackGlyph());
    }

    ASSERT_TRUE(installRedCopy(icons.path()));
    // Setting the paths again makes the theme be read afresh.
    QIcon::setThemeSearchPaths({icons.path()});
    StatusItem item;
    item.show();
    QColor colour = discColour(item);
    EXPECT_GT(colour.red(), 200) << colour.name().toStdString();
    EXPECT_LT(colour.green(), 60) << colour.name().toStdString();
    EXPECT_FALSE(item.usesFallbackGlyph());

    // Dimmed and restored, it stays the installed copy.
    item.refresh(false);
    colour = discColour(item);
    EXPECT_GT(colour.red(), colour.green() + 60) << colour.name().toStdString();
    EXPECT_LT(colour.alpha(), 150);
    item.refresh(true);
    colour = discColour(item);
    EXPECT_GT(colour.red(), 200);
    EXPECT_GT(colour.alpha(), 200);

    // A second show, as when a tray host appears, keeps it too.
    item.hide();
    item.show();
    EXPECT_GT(discColour(item).red(), 200);
}

namespace {

// The box around the pixels the icon covers, in device pixels.
QRect coveredBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 20)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Tray slots need not be square (trayer's is 22×26, 44×26 at scale 2): the
// disc stays round and centred, undimmed and dimmed, however it is drawn.
TEST(StatusItemIcon, ASquareCentredInAnySlot)
{
    viewsApp();
    const QIcon source(StatusItem::resourceIcon);
    const struct
    {
        QSize slot;
        qreal scale;
    } cases[] = {{{22, 26}, 1}, {{44, 26}, 1}, {{26, 22}, 1}, {{22, 13}, 2}, {{24, 24}, 1}, {{18, 18}, 2}};
    for (qreal alpha : {1.0, StatusItem::offAlpha}) {
        const QIcon icon = StatusItem::dimmed(source, alpha);
        for (const auto &c : cases) {
            const QSize device = (QSizeF(c.slot) * c.scale).toSize();
            // As the XEmbed tray paints it into its slot, and as a pixmap is asked for.
            QImage painted(device, QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(c.scale);
            painted.fill(Qt::transparent);
            {
                QPainter painter(&painted);
                icon.paint(&painter, QRect(QPoint(0, 0), c.slot));
            }
            const QImage asked = icon.pixmap(c.slot, c.scale).toImage();
            for (const QImage &image : {painted, asked}) {
                const QString where =
                    u"%1x%2 at %3, alpha %4"_s.arg(c.slot.width()).arg(c.slot.height()).arg(c.scale).arg(alpha);
                ASSERT_EQ(image.size(), device) << where.toStdString();
                const QRect box = coveredBox(image);
                ASSERT_FALSE(box.isEmpty()) << where.toStdString();
                EXPECT_LE(std::abs(box.width() - box.height()), 1) << where.toStdString() << " a round disc";
                const int side = std::min(device.width(), device.height());
                EXPECT_GE(box.width(), side - 3) << where.toStdString() << " as large as the slot allows";
                // Centred to a point: QIcon::paint aligns in whole points.
                EXPECT_LE(std::abs(box.left() - (device.width() - 1 - box.right())), c.scale) << where.toStdString();
                EXPECT_LE(std::abs(box.top() - (device.height() - 1 - box.bottom())), c.scale) << where.toStdString();
                int strongest = 0;
                for (int y = 0; y < image.height(); ++y)
                    strongest = std::max(strongest, image.pixelColor(image.width() / 2, y).alpha());
                EXPECT_NEAR(strongest, 255 * alpha, 3) << where.toStdString();
            }
        }
    }
}

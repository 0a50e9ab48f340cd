// The tray icon's picture: an icon theme's installed copy wins over the copy
// in the resources, also once the hover setting dims it.
#include "test_views_harness.h"

#include "app/StatusItem.h"

#include <QDir>
#include <QFile>
#include <QIcon>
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

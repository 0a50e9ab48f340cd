// The least a Qt program does to put an icon in the tray: the anchor the
// application's tray start time is compared with (tray_icon_watch starts it).
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPixmap disc(22, 22);
    disc.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(disc)};
    icon.show();
    return app.exec();
}

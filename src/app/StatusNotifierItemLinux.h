#pragma once

#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QDBusServiceWatcher;

// One picture of an item's icon as the StatusNotifierItem protocol sends it:
// width, height and ARGB32 pixels in network byte order.
struct SniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray argb;
    static SniPixmap fromImage(const QImage &image);
};
using SniPixmapList = QList<SniPixmap>;

// The item's tooltip: an icon name, its pictures, a title and a longer text.
struct SniToolTip
{
    QString iconName;
    SniPixmapList pixmaps;
    QString title;
    QString text;
};

QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &tip);

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

// The tray icon on StatusNotifierItem panels (KDE, LXQt, XFCE, GNOME's
// AppIndicator): an org.kde.StatusNotifierItem object on the session bus,
// registered with the session's org.kde.StatusNotifierWatcher whenever one
// appears. It advertises no menu, so a host treats a right click as
// activation. Lives on the GUI thread.
class StatusNotifierItemLinux : public QObject
{
    Q_OBJECT

public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString objectPath = QStringLiteral("/StatusNotifierItem");

    explicit StatusNotifierItemLinux(QObject *parent = nullptr);
    ~StatusNotifierItemLinux() override;

    // Whether a watcher is on the session bus now (asks the bus).
    static bool watcherPresent();

    // Puts the item on the bus and registers it with the watcher, now and
    // whenever the watcher comes back; hide takes it off the bus.
    void show();
    void hide();
    // True once the watcher has accepted the item, until it goes.
    bool isRegistered() const { return m_registered; }
    // Registered with a watcher that has a host to show it, or asked to be
    // and not yet answered.
    bool isActive() const { return (m_registered && m_host) || m_registering; }
    QString serviceName() const { return m_service; }

    // What the item shows: the icon's name in the theme (empty: only the
    // pictures count), where that theme lies when outside the default prefix,
    // the pictures, the title and the tooltip.
    void setIcon(const QString &name, const QString &themePath, const SniPixmapList &pixmaps);
    void setToolTip(const QString &text);

    QString title() const;
    QString iconName() const { return m_iconName; }
    QString iconThemePath() const { return m_themePath; }
    SniPixmapList pixmaps() const { return m_pixmaps; }
    SniToolTip toolTip() const;

signals:
    // The host's Activate (or ContextMenu, SecondaryActivate) at a point in
    // native X pixels, as the host reports it.
    void activated(const QPoint &native);
    // The watcher was asked, accepted or refused the item, or went away.
    void stateChanged();

private slots:
    // Asks the watcher whether a host shows its items.
    void askForHost();

private:
    void registerWithWatcher();
    // True when it changed (and stateChanged went out).
    bool setRegistered(bool on);

    QString m_service;
    QString m_iconName;
    QString m_themePath;
    SniPixmapList m_pixmaps;
    QString m_toolTip;
    bool m_shown = false;
    bool m_registered = false;
    bool m_registering = false;
    bool m_host = true;
    QDBusServiceWatcher *m_watch = nullptr;
    friend class StatusNotifierItemAdaptor;
};

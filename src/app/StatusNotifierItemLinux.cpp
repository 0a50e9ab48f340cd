#include "app/StatusNotifierItemLinux.h"

#include "settings/Copy.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QtEndian>

using namespace Qt::StringLiterals;

SniPixmap SniPixmap::fromImage(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap out;
    out.width = argb.width();
    out.height = argb.height();
    out.argb.resize(qsizetype(out.width) * out.height * 4);
    auto *target = reinterpret_cast<quint32 *>(out.argb.data());
    for (int y = 0; y < out.height; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < out.width; ++x)
            *target++ = qToBigEndian(row[x]);
    }
    return out;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// The object's org.kde.StatusNotifierItem interface. Properties a host asks
// for and that this item has no use for answer empty.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItemLinux *item) : QDBusAbstractAdaptor(item), m_item(item) { }

    QString category() const { return u"ApplicationStatus"_s; }
    QString id() const { return u"vandrel"_s; }
    QString title() const { return m_item->title(); }
    QString status() const { return u"Active"_s; }
    int windowId() const { return 0; }
    QString iconName() const { return m_item->m_iconName; }
    SniPixmapList iconPixmap() const { return m_item->m_pixmaps; }
    QString iconThemePath() const { return m_item->m_themePath; }
    QString empty() const { return {}; }
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return m_item->toolTip(); }
    bool itemIsMenu() const { return false; }

public slots:
    void Activate(int x, int y) { emit m_item->activated(QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { emit m_item->activated(QPoint(x, y)); }
    // No menu is advertised: a right click is one more way to open the queue.
    void ContextMenu(int x, int y) { emit m_item->activated(QPoint(x, y)); }
    void Scroll(int, const QString &) { }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    StatusNotifierItemLinux *m_item;
};

namespace {

StatusNotifierItemAdaptor *adaptorOf(QObject *item) { return item->findChild<StatusNotifierItemAdaptor *>(); }

} // namespace

StatusNotifierItemLinux::StatusNotifierItemLinux(QObject *parent) : QObject(parent)
{
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
    new StatusNotifierItemAdaptor(this);
    // The protocol's name for an item of this process.
    m_service = u"org.kde.StatusNotifierItem-%1-1"_s.arg(QCoreApplication::applicationPid());
    m_watch = new QDBusServiceWatcher(watcherService, QDBusConnection::sessionBus(),
                                      QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                // A watcher that restarts forgets every item: register again.
                m_registering = false;
                m_host = true;
                if (!setRegistered(false))
                    emit stateChanged();
                if (!owner.isEmpty() && m_shown)
                    registerWithWatcher();
            });
    // A watcher with no host shows nothing: hosts coming and going are asked about.
    for (const QString &signal : {u"StatusNotifierHostRegistered"_s, u"StatusNotifierHostUnregistered"_s})
        QDBusConnection::sessionBus().connect(watcherService, u"/StatusNotifierWatcher"_s, watcherService, signal, this,
                                              SLOT(askForHost()));
}

StatusNotifierItemLinux::~StatusNotifierItemLinux() { hide(); }

bool StatusNotifierItemLinux::watcherPresent()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(watcherService).value();
}

void StatusNotifierItemLinux::show()
{
    if (m_shown)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_shown = true;
    bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors);
    bus.registerService(m_service);
    if (watcherPresent())
        registerWithWatcher();
}

void StatusNotifierItemLinux::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The watcher drops an item whose name leaves the bus.
    bus.unregisterService(m_service);
    bus.unregisterObject(objectPath);
    m_registering = false;
    if (!setRegistered(false))
        emit stateChanged();
}

void StatusNotifierItemLinux::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, u"/StatusNotifierWatcher"_s, watcherService,
                                                       u"RegisterStatusNotifierItem"_s);
    call << m_service;
    m_registering = true;
    emit stateChanged();
    auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *reply) {
        reply->deleteLater();
        m_registering = false;
        if (!setRegistered(m_shown && !reply->isError()))
            emit stateChanged();
        if (m_registered)
            askForHost();
    });
}

void StatusNotifierItemLinux::askForHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, u"/StatusNotifierWatcher"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << watcherService << u"IsStatusNotifierHostRegistered"_s;
    auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *reply) {
        reply->deleteLater();
        const QDBusMessage answer = reply->reply();
        // A watcher that cannot say is taken at its word that it shows items.
        bool host = true;
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            host = answer.arguments().first().value<QDBusVariant>().variant().toBool();
        if (host == m_host)
            return;
        m_host = host;
        emit stateChanged();
    });
}

bool StatusNotifierItemLinux::setRegistered(bool on)
{
    if (m_registered == on)
        return false;
    m_registered = on;
    emit stateChanged();
    return true;
}

void StatusNotifierItemLinux::setIcon(const QString &name, const QString &themePath, const SniPixmapList &pixmaps)
{
    m_iconName = name;
    m_themePath = themePath;
    m_pixmaps = pixmaps;
    if (auto *adaptor = adaptorOf(this))
        emit adaptor->NewIcon();
}

void StatusNotifierItemLinux::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (auto *adaptor = adaptorOf(this))
        emit adaptor->NewToolTip();
}

QString StatusNotifierItemLinux::title() const { return Copy::appName; }

SniToolTip StatusNotifierItemLinux::toolTip() const
{
    SniToolTip tip;
    tip.title = m_toolTip.isEmpty() ? Copy::appName : m_toolTip;
    return tip;
}

#include "StatusNotifierItemLinux.moc"

#include "app/StatusItem.h"

#include "app/DropdownAnchor.h"
#include "app/MenuGlyph.h"
#include "app/SquareIcon.h"
#include "app/StatusNotifierItemLinux.h"
#include "app/X11TraySelection.h"
#include "hover/Coordinates.h"
#include "settings/Copy.h"
#include "settings/Theme.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

StatusItem::StatusItem(QObject *parent) : QObject(parent)
{
    // The accent disc with a white arrow reads on light and dark panels. The
    // icon theme's copy is looked up once the icon is shown (see show()).
    m_base = QIcon(resourceIcon);
    if (m_base.pixmap(iconSide, iconSide).isNull()) {
        // No SVG support: the drawn disc, its arrow cut out, in the accent.
        m_base = MenuGlyph::statusImage(
            QColor::fromRgbF(float(Theme::accent.r), float(Theme::accent.g), float(Theme::accent.b)));
        m_fallback = true;
    }
    m_sni = new StatusNotifierItemLinux(this);
    connect(m_sni, &StatusNotifierItemLinux::stateChanged, this, &StatusItem::follow);
    connect(m_sni, &StatusNotifierItemLinux::activated, this, [this](const QPoint &native) {
        // Hosts report the X server's pixels; Qt's differ by the scale of the screen the point is on.
        m_activationPoint = DropdownAnchor::fromPoint(Coordinates::qtPoint(QPointF(native)).toPoint());
        emit activated();
    });
    m_xembedPoll = new QTimer(this);
    m_xembedPoll->setInterval(xembedPollMs);
    connect(m_xembedPoll, &QTimer::timeout, this, &StatusItem::follow);
}

StatusItem::~StatusItem() = default;

QSystemTrayIcon *StatusItem::tray() const
{
    if (!m_tray) {
        // Made only while no StatusNotifierWatcher is known: Qt decides once,
        // as its first tray icon is made, whether its icons go over D-Bus.
        auto *self = const_cast<StatusItem *>(this);
        m_tray = new QSystemTrayIcon(dimmed(m_base, m_alpha), self);
        m_tray->setToolTip(m_toolTip);
        connect(m_tray, &QSystemTrayIcon::activated, self, [self](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context)
                return;
            // A host that shows the icon's window scaled into a button of its
            // own (lxqt's tray keeps that window 128×128 elsewhere) is clicked
            // where the pointer is, not on the window: the pointer is the anchor.
            const QPoint pointer = QCursor::pos();
            if (self->geometry().contains(pointer))
                self->m_activationPoint.reset();
            else
                self->m_activationPoint = DropdownAnchor::fromPoint(pointer);
            emit self->activated();
        });
    }
    return m_tray;
}

void StatusItem::show()
{
    m_shown = true;
    if (!m_themeLooked) {
        m_themeLooked = true;
        // The installed theme copy wins so a newer install shows its own.
        const QIcon themed = QIcon::fromTheme(iconName);
        if (!themed.isNull() && !themed.availableSizes().isEmpty() && !themed.pixmap(iconSide, iconSide).isNull()) {
            m_base = themed;
            m_themed = true;
            m_fallback = false;
        }
    }
    pushIcon();
    m_sni->show();
    m_xembedPoll->start();
    follow();
}

void StatusItem::hide()
{
    m_shown = false;
    m_xembedPoll->stop();
    m_sni->hide();
    if (m_tray)
        m_tray->hide();
    m_xembedShown = false;
}

void StatusItem::follow()
{
    if (!m_shown)
        return;
    // A watcher is preferred: where a panel hosts both, its XEmbed side is a proxy.
    const bool sni = m_sni->isActive();
    const bool xembed = !sni && X11TraySelection::present();
    if (xembed != m_xembedShown) {
        m_xembedShown = xembed;
        if (xembed) {
            // A point from the other tray says nothing of where this one docks.
            m_activationPoint.reset();
            // Shown afresh so the icon docks into the new host.
            tray()->hide();
            tray()->show();
        } else if (m_tray) {
            m_tray->hide();
        }
    }
    const bool available = sni || xembed;
    if (available != m_available) {
        m_available = available;
        emit trayAvailabilityChanged(available);
    }
}

bool StatusItem::usesStatusNotifier() const { return m_sni->isActive(); }

QString StatusItem::toolTipFor(bool hoverEnabled)
{
    if (hoverEnabled)
        return Copy::appName;
    return Copy::appName + u"："_s + Copy::hoverSwitch + u"已關閉"_s;
}

QIcon StatusItem::dimmed(const QIcon &icon, qreal alpha) { return SquareIcon::make(icon, std::min(alpha, 1.0)); }

QString StatusItem::installedThemePath()
{
    const QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share/icons"_s);
    if (!QFileInfo::exists(dir + u"/hicolor/scalable/apps/"_s + iconName + u".svg"_s))
        return {};
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical == u"/usr/share/icons"_s ? QString() : canonical;
}

void StatusItem::pushIcon()
{
    const QIcon drawn = dimmed(m_base, m_alpha);
    if (m_tray)
        m_tray->setIcon(drawn);
    SniPixmapList pictures;
    for (int side : pictureSides)
        pictures.append(SniPixmap::fromImage(drawn.pixmap(QSize(side, side), 1.0).toImage()));
    const QString themePath = installedThemePath();
    // A name makes the host draw the theme's copy, undimmed: only while the hover button is on.
    const bool named = m_alpha >= 1.0 && (m_themed || !themePath.isEmpty());
    m_sni->setIcon(named ? iconName : QString(), themePath, pictures);
}

void StatusItem::refresh(bool hoverEnabled)
{
    m_alpha = hoverEnabled ? 1.0 : offAlpha;
    m_toolTip = toolTipFor(hoverEnabled);
    pushIcon();
    if (m_tray)
        m_tray->setToolTip(m_toolTip);
    m_sni->setToolTip(m_toolTip);
}

QRect StatusItem::geometry() const { return m_tray ? m_tray->geometry() : QRect(); }

QRect StatusItem::anchor() const
{
    if (m_xembedShown && !m_activationPoint) {
        const QRect icon = geometry();
        if (!icon.isEmpty())
            return icon;
    }
    return m_activationPoint.value_or(QRect());
}

QString StatusItem::toolTip() const { return m_toolTip; }

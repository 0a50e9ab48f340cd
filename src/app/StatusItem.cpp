#include "app/StatusItem.h"

#include "app/MenuGlyph.h"
#include "settings/Copy.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

// Icon-theme names that mean "download" (a downward arrow on a disc or tray).
const char *const themeNames[] = {"folder-download-symbolic", "folder-download", "download", "emblem-downloads"};

} // namespace

StatusItem::StatusItem(QObject *parent) : QObject(parent)
{
    for (const char *name : themeNames) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull()) {
            m_base = icon;
            break;
        }
    }
    if (m_base.isNull()) {
        // No template images in a tray: draw in the panel's text colour.
        m_base = MenuGlyph::statusImage(QGuiApplication::palette().color(QPalette::WindowText));
        m_fallback = true;
    }
    m_tray = new QSystemTrayIcon(m_base, this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context)
            return;
        if (onActivate)
            onActivate();
    });
}

StatusItem::~StatusItem() = default;

void StatusItem::show()
{
    m_tray->show();
}

QString StatusItem::toolTipFor(bool hoverEnabled)
{
    if (hoverEnabled)
        return Copy::appName;
    return Copy::appName + u"："_qs + Copy::hoverSwitch + u"已關閉"_qs;
}

QIcon StatusItem::dimmed(const QIcon &icon, qreal alpha)
{
    if (alpha >= 1.0)
        return icon;
    QIcon out;
    for (int side : {18, 36}) {
        const QPixmap source = icon.pixmap(side, side);
        QPixmap faded(source.size());
        faded.setDevicePixelRatio(source.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(alpha);
        painter.drawPixmap(0, 0, source);
        painter.end();
        out.addPixmap(faded);
    }
    return out;
}

void StatusItem::refresh(bool hoverEnabled)
{
    m_alpha = hoverEnabled ? 1.0 : 0.4;
    m_tray->setIcon(dimmed(m_base, m_alpha));
    m_tray->setToolTip(toolTipFor(hoverEnabled));
}

QRect StatusItem::geometry() const
{
    return m_tray->geometry();
}

QString StatusItem::toolTip() const
{
    return m_tray->toolTip();
}

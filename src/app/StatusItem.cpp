#include "app/StatusItem.h"

#include "app/MenuGlyph.h"
#include "settings/Copy.h"
#include "settings/Theme.h"

#include <QPainter>
#include <QSystemTrayIcon>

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
    m_tray = new QSystemTrayIcon(m_base, this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Context)
            emit activated();
    });
}

StatusItem::~StatusItem() = default;

void StatusItem::show()
{
    m_tray->show();
    if (m_themeLooked)
        return;
    m_themeLooked = true;
    // The installed theme copy wins so a newer install shows its own. Reading
    // the theme's index costs milliseconds, so it comes after the tray request
    // has gone out; the tray draws the icon only once the event loop runs.
    const QIcon themed = QIcon::fromTheme(iconName);
    if (themed.isNull() || themed.availableSizes().isEmpty() || themed.pixmap(iconSide, iconSide).isNull())
        return;
    m_base = themed;
    m_fallback = false;
    m_tray->setIcon(dimmed(m_base, m_alpha));
}

void StatusItem::hide() { m_tray->hide(); }

QString StatusItem::toolTipFor(bool hoverEnabled)
{
    if (hoverEnabled)
        return Copy::appName;
    return Copy::appName + u"："_s + Copy::hoverSwitch + u"已關閉"_s;
}

QIcon StatusItem::dimmed(const QIcon &icon, qreal alpha)
{
    if (alpha >= 1.0)
        return icon;
    QIcon out;
    for (int side : {iconSide, 2 * iconSide}) {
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
    m_alpha = hoverEnabled ? 1.0 : offAlpha;
    m_tray->setIcon(dimmed(m_base, m_alpha));
    m_tray->setToolTip(toolTipFor(hoverEnabled));
}

QRect StatusItem::geometry() const { return m_tray->geometry(); }

QString StatusItem::toolTip() const { return m_tray->toolTip(); }

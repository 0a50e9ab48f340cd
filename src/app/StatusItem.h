#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

using namespace Qt::StringLiterals;

class QSystemTrayIcon;

// The tray icon: the system's only permanent surface. Its icon is the
// application's own (the icon theme's "vandrel", else the copy in the
// resources; MenuGlyph when SVG cannot be drawn); it is drawn dimmed while the
// hover button is off. Lives on the GUI thread.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    // The icon's name in the hicolor theme, also used by the menu entry, the
    // login item and notifications, and its copy in the resources.
    static inline const QString iconName = u"vandrel"_s;
    static inline const QString resourceIcon = u":/vandrel/icons/vandrel.svg"_s;
    // The tray icon's side in points (drawn also at twice that for HiDPI panels).
    static constexpr int iconSide = 18;
    // The icon's alpha while the hover button is off.
    static constexpr qreal offAlpha = 0.4;

    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    // Shows the icon; the first show also takes the icon theme's copy when it has one.
    void show();
    void hide();
    // Alpha 1.0 with the product name as tooltip while the hover button is on;
    // 0.4 with the name and "懸停下載按鈕已關閉" while it is off.
    void refresh(bool hoverEnabled);

    // The icon's rectangle in global coordinates; empty when the tray does not say.
    QRect geometry() const;
    QString toolTip() const;
    qreal alpha() const { return m_alpha; }
    bool usesFallbackGlyph() const { return m_fallback; }
    QSystemTrayIcon *tray() const { return m_tray; }

    // The tooltip text for a hover setting.
    static QString toolTipFor(bool hoverEnabled);
    // The icon at an alpha, both sizes.
    static QIcon dimmed(const QIcon &icon, qreal alpha);

signals:
    // A click (or activation from the keyboard) on the icon.
    void activated();

private:
    QSystemTrayIcon *m_tray = nullptr;
    QIcon m_base;
    bool m_fallback = false;
    bool m_themeLooked = false;
    qreal m_alpha = 1.0;
};

#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

using namespace Qt::StringLiterals;

class QSystemTrayIcon;
class QTimer;
class StatusNotifierItemLinux;

// The tray icon: the system's only permanent surface. It follows the
// session: a StatusNotifierItem while the session bus has a
// StatusNotifierWatcher, else Qt's XEmbed icon while a tray host owns the X
// selection, whichever appears first and for as long as it stays. Its icon is
// the application's own (the icon theme's "vandrel", else the copy in the
// resources; MenuGlyph when SVG cannot be drawn), a square centred in any
// slot, drawn dimmed while the hover button is off. Lives on the GUI thread.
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
    // The sides, in pixels, of the pictures a StatusNotifierItem host may pick from.
    static constexpr int pictureSides[] = {16, 18, 22, 24, 32, 36, 44, 48, 64};
    // How often the XEmbed selection is looked at while the icon is shown.
    static constexpr int xembedPollMs = 1000;

    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    // Shows the icon in whichever tray the session has, now or later; the
    // first show also takes the icon theme's copy when it has one.
    void show();
    void hide();
    // Alpha 1.0 with the product name as tooltip while the hover button is on;
    // 0.4 with the name and "懸停下載按鈕已關閉" while it is off.
    void refresh(bool hoverEnabled);

    // Whether a tray shows the icon (or is being asked to).
    bool trayAvailable() const { return m_available; }
    bool usesStatusNotifier() const;
    // The XEmbed icon's rectangle in global coordinates; empty when it is not docked.
    QRect geometry() const;
    // What the dropdown hangs from: the XEmbed icon's rectangle when the click
    // was on it, else the point of the last activation (the host's report,
    // or the pointer); empty when neither.
    QRect anchor() const;
    QString toolTip() const;
    qreal alpha() const { return m_alpha; }
    bool usesFallbackGlyph() const { return m_fallback; }
    // Qt's XEmbed icon, made on first use.
    QSystemTrayIcon *tray() const;
    StatusNotifierItemLinux *statusNotifier() const { return m_sni; }

    // The tooltip text for a hover setting.
    static QString toolTipFor(bool hoverEnabled);
    // The icon at an alpha, square in any rectangle.
    static QIcon dimmed(const QIcon &icon, qreal alpha);
    // Where the installed icon theme lies when it is beside this program
    // under another prefix than /usr; empty otherwise.
    static QString installedThemePath();

signals:
    // A click (or activation from the keyboard) on the icon.
    void activated();
    void trayAvailabilityChanged(bool available);

private:
    // Follows the trays the session has now: which surface shows the icon.
    void follow();
    void pushIcon();

    mutable QSystemTrayIcon *m_tray = nullptr;
    StatusNotifierItemLinux *m_sni = nullptr;
    QTimer *m_xembedPoll = nullptr;
    QIcon m_base;
    bool m_themed = false;
    bool m_fallback = false;
    bool m_themeLooked = false;
    bool m_shown = false;
    bool m_xembedShown = false;
    bool m_available = false;
    qreal m_alpha = 1.0;
    QString m_toolTip;
    std::optional<QRect> m_activationPoint;
};

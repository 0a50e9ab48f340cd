#pragma once

#include "app/DropdownPageImages.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class AppSettings;
class DownloadManager;
class DropdownActions;
class QPropertyAnimation;
class QQuickItem;
class QQuickView;
class ToolInstaller;

// The dropdown: a frameless, translucent, always-on-top window that takes the
// keyboard for the paste field, built ahead of the first show (prepare) or at
// it, and kept for the whole run. It opens under the tray icon and closes on
// a click outside it (not on the icon), on another application taking the
// focus, and on Escape. With no compositing manager it is drawn opaque,
// without its shadow, and cut to its rounded card. Without a tray it is an
// ordinary window instead, which only its close box closes. Lives on the GUI
// thread; the owner keeps the three objects alive longer than it.
// Constructing it picks the software scene graph (DropdownRendering).
class DropdownPanel : public QObject
{
    Q_OBJECT

public:
    // The shadow drawn around the card; the window is this much larger on every
    // side (none while the panel is opaque).
    static constexpr int shadowMargin = 14;
    static constexpr int cornerRadius = 22;

    DropdownPanel(DownloadManager *manager, AppSettings *settings, ToolInstaller *tools, QObject *parent = nullptr);
    ~DropdownPanel() override;

    // The view's requests (quit, recheck access) for the application to
    // connect to; the pick-images link runs pickPageImages here.
    DropdownActions *actions() const { return m_actions; }
    // Reads the front browser's page address for pickPageImages, on a pool thread.
    DropdownPageImages::PageAddressReader pageAddress;

    // Builds the hidden window and its view now, so that a later show only
    // places and maps it; nothing once built.
    void prepare();
    // prepare() a short while from now, when the application has finished
    // starting and nobody waits on it. A show before then builds at once.
    void prepareSoon();
    static constexpr int prepareDelayMs = 500;

    // anchor: the tray icon's rectangle in global coordinates, or the point
    // of the click as a one-point rectangle; an empty one keeps the last, and
    // before any the screen's corner by the panel is used. Held inside the
    // work area.
    void show(const QRect &anchor = {});
    // show() on the queue page (a new download, a second start), whatever
    // page was shown last.
    void showQueue(const QRect &anchor = {});
    // An ordinary window (no tray to open it from); takes effect at the next
    // show from hidden.
    void setWindowed(bool windowed) { m_wantWindowed = windowed; }
    bool isWindowed() const { return m_windowed; }
    // Drawn without translucency at the last show (no compositor, or windowed).
    bool isOpaque() const { return m_margin == 0; }
    void toggle(const QRect &anchor = {});
    void hide();
    bool isVisible() const;

    // Whether accessibility answers, for the hover switch's hint; kept until the next call.
    void setAccessTrusted(bool trusted);

    // The page-image action behind the view's pick-images link.
    void pickPageImages();

    // The built window (none before prepare or the first show), its root
    // item and the card's frame in global coordinates, for the shell and tests.
    QQuickView *window() const { return m_view.get(); }
    QQuickItem *dropdownView() const;
    QRect cardGeometry() const;

signals:
    // The ordinary window's close box: the application decides whether to quit.
    void windowCloseRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The shown page grew or shrank: measured and placed again.
    void remeasure();

private:
    void build();
    // The form for this show: popup or ordinary window, translucent or opaque.
    void applyForm();
    void place();
    void installDismissMonitors();
    void removeDismissMonitors();
    bool onIcon(const QPoint &global) const;
    void hideFromOutside();

    DownloadManager *m_manager;
    AppSettings *m_settings;
    ToolInstaller *m_tools;
    DropdownActions *m_actions = nullptr;
    bool m_accessTrusted = true;
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_frame = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QRect m_anchor;
    bool m_wantWindowed = false;
    bool m_windowed = false;
    bool m_placedWindow = false;
    int m_margin = shadowMargin;
    bool m_monitoring = false;
    QMetaObject::Connection m_appState;
    // When a click outside last closed the panel: the same click may reach
    // the tray icon right after and must not reopen it.
    QElapsedTimer m_outsideHide;
};

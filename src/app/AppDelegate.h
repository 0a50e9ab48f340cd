#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AppSettings;
class DownloadManager;
class DropdownPanel;
class HoverMonitor;
class PermissionWindow;
class QuitGate;
class StatusItem;
class ToolInstaller;

// The application itself: owns the long-lived services for the whole run,
// guards the single instance, shows the tray icon and wires the services'
// signals together. Lives on the GUI thread.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // Creates the settings, then the tool installer; the hover monitor comes
    // with the start-up sequence, once the tray icon is shown.
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Made on first use from the settings and the tool installer, then kept.
    DownloadManager *manager();

    // The start-up sequence; answers false when another instance runs (it has
    // been asked to show its queue, and this process should exit with 0).
    bool applicationDidFinishLaunching();

    void showDropdown();
    // The dropdown on its queue page: for a new download and a second start.
    void showQueue();
    void toggleDropdown();
    void showPermission();
    // Answers whether the application quits (false when the user keeps downloading).
    bool quitFromMenu();
    void applyLogin(bool on);
    void refreshStatusIcon();

    // Replaceable for tests: the trust query, the quit question
    // (true = the first button), and the executable the login item starts.
    std::function<bool()> trusted;
    std::function<bool()> askQuitAnyway;
    QString executable;

    AppSettings *settings() const { return m_settings.get(); }
    ToolInstaller *tools() const { return m_tools.get(); }
    HoverMonitor *hover() const { return m_hover.get(); }
    StatusItem *statusItem() const { return m_statusItem.get(); }
    DropdownPanel *dropdown() const { return m_dropdown.get(); }
    PermissionWindow *permissionWindow() const { return m_permissionWindow.get(); }
    bool trayMissing() const { return m_trayMissing; }

private:
    // The dropdown panel, made once and wired to the delegate; its view is built later.
    void makeDropdown();
    void stopAllWork();
    // The settings' hover switch: the monitor and the tray icon follow it.
    void applyHover();
    // The dropdown's recheck: asks for trust again and starts what it allows.
    void recheckAccess();
    // The last trust answer, shown by the dropdown's hover switch.
    void setAccessTrusted(bool on);
    bool m_accessTrusted = false;
    // Without a tray host the dropdown is an ordinary window, until one appears.
    void watchTray();
    void followTray(bool available);
    bool m_trayMissing = false;

    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ToolInstaller> m_tools;
    std::unique_ptr<DownloadManager> m_manager;
    std::unique_ptr<HoverMonitor> m_hover;
    std::unique_ptr<DropdownPanel> m_dropdown;
    std::unique_ptr<PermissionWindow> m_permissionWindow;
    QuitGate *m_quit = nullptr;
};

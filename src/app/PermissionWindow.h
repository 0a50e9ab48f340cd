#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class QQuickView;

// The window that explains the accessibility permission and waits for it:
// built on the first show and kept, it polls the trust once a second, also
// while hidden, until trust arrives; then it starts the hover monitor when the
// hover setting is on and hides itself. When it is on screen at that moment it
// first says, for grantedNoticeMs, that browsers already running must be
// restarted. Its title is the product's name, like every window of ours.
// Lives on the GUI thread.
class PermissionWindow : public QObject
{
    Q_OBJECT

public:
    explicit PermissionWindow(AppSettings *settings, QObject *parent = nullptr);
    ~PermissionWindow() override;

    // The platform steps, replaceable for tests: the trust query, the prompt
    // that switches accessibility on, the name of the desktop's accessibility
    // settings program (empty when it has none; read when the window is
    // built) and opening it. Defaults: AXTrust and the first settings program
    // installed.
    std::function<bool()> trusted;
    std::function<void()> prompt;
    std::function<QString()> settingsProgram;
    std::function<void()> openSettings;
    // Starts the hover monitor; called after trust arrives while the setting is on.
    std::function<void()> startHover;
    // How long the granted notice stays on screen before the window hides.
    int grantedNoticeMs = 8000;
    // How often the trust is asked again while it is missing.
    static constexpr int trustPollMs = 1000;

    // Builds the window when needed, brings it to the front (centred when it
    // was hidden) and starts the trust timer afresh.
    void show();
    // Hides the window; the timer keeps running.
    void hide();
    bool isVisible() const;
    bool isPolling() const { return m_timer && m_timer->isActive(); }
    bool showsGranted() const { return m_granted; }

    QQuickView *window() const { return m_view.get(); }
    // The window's two buttons.
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void later();

    // The accessibility page of the first settings program installed, of
    // those known; what the window calls it.
    struct SettingsProgram
    {
        QString path;
        QStringList arguments;
        QString title;
    };
    static std::optional<SettingsProgram> accessibilitySettings();
    static bool openAccessibilitySettings();

signals:
    // Once when trust arrives, whatever the hover setting.
    void trustGranted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void tick();
    void setGranted(bool granted);
    // The window as tall as what it shows: no empty band under the buttons.
    void fitHeight();

    AppSettings *m_settings;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QTimer> m_timer;
    QTimer m_grantedHide;
    bool m_granted = false;
};

#include "app/AppDelegate.h"

#include "BuildConfig.h"
#include "app/DropdownActions.h"
#include "app/DropdownPanel.h"
#include "app/ModalQuestion.h"
#include "app/PermissionWindow.h"
#include "app/QuitPolicy.h"
#include "app/QuitRequest.h"
#include "app/ShowQueueSignal.h"
#include "app/SingleInstance.h"
#include "app/StatusItem.h"
#include "app/XdgAutostart.h"
#include "engine/BrowserCookies.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/FileReveal.h"
#include "engine/Notifier.h"
#include "engine/StartupCleanup.h"
#include "engine/ToolInstaller.h"
#include "engine/YtDlpRunner.h"
#include "hover/AXHelper.h"
#include "hover/AXTrust.h"
#include "hover/HoverMonitor.h"
#include "hover/X11HoverPlatform.h"
#include "settings/AppLog.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {


} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    m_settings = std::make_unique<AppSettings>();
    m_tools = std::make_unique<ToolInstaller>();
    trusted = [] { return AXTrust::trusted(); };
    askQuitAnyway = [] {
        return ModalQuestion::ask(Copy::quitConfirmTitle, Copy::quitConfirmBody, Copy::quit, Copy::keepDownloading);
    };
    executable = QCoreApplication::applicationFilePath();
}

AppDelegate::~AppDelegate()
{
    // The views and the monitor go before the services they watch.
    m_dropdown.reset();
    m_permissionWindow.reset();
    m_hover.reset();
    m_statusItem.reset();
    m_manager.reset();
}

DownloadManager *AppDelegate::manager()
{
    if (!m_manager)
        m_manager = std::make_unique<DownloadManager>(m_settings.get(), m_tools.get());
    return m_manager.get();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // 1. A tray application: no main window, and closing a window never quits.
    qApp->setQuitOnLastWindowClosed(false);

    // 2. One instance: a second launch asks the first to show its queue.
    if (!SingleInstance::acquire()) {
        ShowQueueSignal::post();
        return false;
    }

    // 3. Before the tray icon exists, so an early request still opens the dropdown.
    ShowQueueSignal::observe(this, [this] { showQueue(); });
    // scripts/run.sh stops this instance through it before it starts a newer program.
    QuitRequest::serve(this, [this] { return quitFromMenu(); });

    // 4. The tray icon, with only the single-instance handshake before it. No
    // event is handled before this function returns, so the rest still
    // precedes every request that could reach it.
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::activated, this, &AppDelegate::toggleDropdown);
    m_statusItem->show();

    // The desktop adapters the monitor asks: X11 for windows and the pointer, AT-SPI for the pages.
    m_hover = std::make_unique<HoverMonitor>(std::make_shared<X11HoverPlatform>(), AXHelper::shared());
    // Holding the lock, no other run of ours can be using what a killed one left.
    StartupCleanup::endLeftoverRuns(AppPaths::runGroups());
    StartupCleanup::removeLeftovers(m_settings->downloadDirectory(), AppPaths::temporaries());
    m_quit = new QuitGate(this);
    m_quit->beforeQuit = [this] { stopAllWork(); };
    watchTray();

    // 5.
    connect(m_settings.get(), &AppSettings::hoverEnabledChanged, this, &AppDelegate::applyHover);
    refreshStatusIcon();

    // 6.
    connect(m_settings.get(), &AppSettings::launchAtLoginChanged, this,
            [this] { applyLogin(m_settings->launchAtLogin()); });

    // 7. The hover monitor's wiring, in this order.
    m_hover->bind(m_settings.get());
    connect(m_hover.get(), &HoverMonitor::targetClicked, this, [this](const HoverTarget &target) {
        manager()->enqueueHover(target.sourceURL, target.hintImageURL, target.intent, target.title);
    });
    connect(m_hover.get(), &HoverMonitor::revealRequested, this,
            [](const QString &path) { FileReveal::showFile(path); });
    // The monitor is the delegate's own and goes before it, so the query never outlives it.
    m_hover->lookup = [this](const QString &address) { return manager()->hoverState(address); };
    // No browser is scripted for its address here, so automationNeeded stays unconnected.

    // 8. Every enqueue opens the dropdown, on the queue where the new download
    // is. A click on the floating button is one; the button steps aside so as
    // not to cover the new row.
    connect(manager(), &DownloadManager::activity, m_hover.get(), &HoverMonitor::stepAside);
    connect(manager(), &DownloadManager::activity, this, &AppDelegate::showQueue);

    // 9.-11.
    applyLogin(m_settings->launchAtLogin());
    Notifier::prepare();
    m_tools->startInstallIfNeeded();

    // 12.
    const bool isTrusted = trusted ? trusted() : false;
    m_accessTrusted = isTrusted;
    AppLog::write(u"Vandrel started. AX trusted: "_s + (isTrusted ? u"true"_s : u"false"_s) + u"; hover enabled: "_s
                  + (m_settings->hoverEnabled() ? u"true"_s : u"false"_s) + u"; build "_s
                  + (QStringLiteral(VANDREL_VERSION).isEmpty() ? u"?"_s : QStringLiteral(VANDREL_VERSION)));

    // 13.
    if (!isTrusted)
        showPermission();
    else if (m_settings->hoverEnabled())
        m_hover->start();

    // 14. With no tray icon to click, the queue shows itself.
    if (m_trayMissing)
        showDropdown();

    // The dropdown's view is built while nobody waits, so the first click
    // only has to show it.
    makeDropdown();
    m_dropdown->prepareSoon();
    return true;
}

void AppDelegate::makeDropdown()
{
    if (m_dropdown)
        return;
    m_dropdown = std::make_unique<DropdownPanel>(manager(), m_settings.get(), m_tools.get());
    connect(m_dropdown->actions(), &DropdownActions::quitRequested, this, &AppDelegate::quitFromMenu);
    connect(m_dropdown->actions(), &DropdownActions::recheckAccessRequested, this, &AppDelegate::recheckAccess);
    // Without a tray the window's close box is the only way out: it quits as the quit command does.
    connect(m_dropdown.get(), &DropdownPanel::windowCloseRequested, this, &AppDelegate::quitFromMenu);
    // The monitor lives as long as the delegate, which outlives every
    // page-image read it starts.
    HoverMonitor *hover = m_hover.get();
    m_dropdown->pageAddress = [hover] { return hover->currentPageURL(); };
    m_dropdown->setAccessTrusted(m_accessTrusted);
}

void AppDelegate::showDropdown()
{
    makeDropdown();
    m_dropdown->setAccessTrusted(m_accessTrusted);
    m_dropdown->setWindowed(m_trayMissing);
    m_dropdown->show(m_statusItem ? m_statusItem->anchor() : QRect());
}

void AppDelegate::showQueue()
{
    makeDropdown();
    m_dropdown->setAccessTrusted(m_accessTrusted);
    m_dropdown->setWindowed(m_trayMissing);
    m_dropdown->showQueue(m_statusItem ? m_statusItem->anchor() : QRect());
}

void AppDelegate::recheckAccess()
{
    setAccessTrusted(trusted && trusted());
    if (m_accessTrusted) {
        if (m_settings->hoverEnabled())
            m_hover->start();
        if (m_permissionWindow)
            m_permissionWindow->hide();
    } else {
        showPermission();
    }
}

void AppDelegate::applyHover()
{
    m_hover->setEnabled(m_settings->hoverEnabled());
    refreshStatusIcon();
}

void AppDelegate::watchTray()
{
    connect(m_statusItem.get(), &StatusItem::trayAvailabilityChanged, this, &AppDelegate::followTray);
    if (m_statusItem->trayAvailable())
        return;
    // Stock GNOME has no tray host: without a window the application would be unreachable.
    m_trayMissing = true;
    AppLog::write(u"no system tray: the queue opens as an ordinary window until a tray appears"_s);
}

void AppDelegate::followTray(bool available)
{
    if (available == !m_trayMissing)
        return;
    m_trayMissing = !available;
    if (available) {
        AppLog::write(u"system tray appeared: the queue opens from the tray icon again"_s);
        // The window gives way to the tray, whose next click opens the dropdown.
        if (m_dropdown) {
            if (m_dropdown->isWindowed())
                m_dropdown->hide();
            m_dropdown->setWindowed(false);
        }
        return;
    }
    AppLog::write(u"system tray went away: the queue opens as an ordinary window"_s);
    // An open dropdown has no icon left to close it from.
    if (m_dropdown)
        m_dropdown->hide();
    showDropdown();
}

void AppDelegate::toggleDropdown()
{
    // The panel's own toggle knows when the same click has just closed it
    // from outside (a tray click takes the focus first on X11).
    if (m_dropdown)
        m_dropdown->toggle(m_statusItem ? m_statusItem->anchor() : QRect());
    else
        showDropdown();
}

void AppDelegate::showPermission()
{
    if (!m_permissionWindow) {
        m_permissionWindow = std::make_unique<PermissionWindow>(m_settings.get());
        if (trusted)
            m_permissionWindow->trusted = trusted;
        HoverMonitor *hover = m_hover.get();
        m_permissionWindow->startHover = [hover] { hover->start(); };
        connect(m_permissionWindow.get(), &PermissionWindow::trustGranted, this, [this] { setAccessTrusted(true); });
    }
    m_permissionWindow->show();
}

bool AppDelegate::quitFromMenu()
{
    if (manager()->hasActive() && !(askQuitAnyway && askQuitAnyway()))
        return false;
    if (m_quit)
        m_quit->quitRequested = true;
    QCoreApplication::quit();
    return true;
}

void AppDelegate::applyLogin(bool on)
{
    try {
        const auto status = XdgAutostart::status();
        if (on) {
            if (XdgAutostart::inBuildTree(executable)) {
                // A build folder's binary goes with the next clean; the installed one is meant.
                AppLog::write(u"login item: not registered, "_s + executable
                              + u" is a build-folder binary (scripts/run.sh installs one)"_s);
                return;
            }
            // Also rewritten when it starts another binary or an older entry text.
            if (status != XdgAutostart::Status::enabled || !XdgAutostart::isCurrent(executable)) {
                XdgAutostart::registerApp(executable);
                AppLog::write(u"login item: "_s + XdgAutostart::entryPath() + u" starts "_s + executable);
            }
        } else if (status == XdgAutostart::Status::enabled) {
            XdgAutostart::unregisterApp();
        }
    } catch (const std::exception &error) {
        m_settings->setStatusNote(Copy::loginItemFailed);
        AppLog::write(u"login item: "_s + QString::fromUtf8(error.what()));
        // What is stored and shown is what the desktop will do: no entry, no start at login.
        if (on)
            m_settings->setLaunchAtLogin(false);
    }
}

void AppDelegate::setAccessTrusted(bool on)
{
    m_accessTrusted = on;
    if (m_dropdown)
        m_dropdown->setAccessTrusted(on);
}

void AppDelegate::refreshStatusIcon()
{
    if (m_statusItem)
        m_statusItem->refresh(m_settings->hoverEnabled());
}

void AppDelegate::stopAllWork()
{
    // No yt-dlp or ffmpeg child may outlive the application.
    if (m_hover)
        m_hover->stop();
    if (!m_manager)
        return;
    for (DownloadItem *item : m_manager->items()) {
        const auto status = item->status();
        if (status == DownloadStatus::queued || status == DownloadStatus::running)
            m_manager->cancel(item);
    }
    // The cancels stop the yt-dlp runs; this waits until their staging folders are gone.
    YtDlpRunner::stopAll();
    // The cancels end the cookie exports; this waits until their files are gone.
    BrowserCookies::stopAll();
}

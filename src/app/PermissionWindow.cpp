#include "app/PermissionWindow.h"

#include "app/DropdownRendering.h"
#include "hover/AXTrust.h"
#include "resolver/ChildSpawnLinux.h"
#include "settings/AppLog.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"
#include "settings/Theme.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QStandardPaths>
#include <QtMath>

#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

QColor colourOf(const Theme::Rgba &c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

} // namespace

PermissionWindow::PermissionWindow(AppSettings *settings, QObject *parent)
    : QObject(parent),
      trusted([] { return AXTrust::trusted(); }),
      prompt([] { AXTrust::prompt(); }),
      settingsProgram([] {
          const auto program = accessibilitySettings();
          return program ? program->title : QString();
      }),
      openSettings([] { openAccessibilitySettings(); }),
      m_settings(settings)
{
    DropdownRendering::preferSoftware();
    m_grantedHide.setSingleShot(true);
    connect(&m_grantedHide, &QTimer::timeout, this, &PermissionWindow::hide);
}

PermissionWindow::~PermissionWindow() = default;

std::optional<PermissionWindow::SettingsProgram> PermissionWindow::accessibilitySettings()
{
    // Each desktop's own; openbox, LXDE or i3 have none.
    const QList<SettingsProgram> programs{
        {u"gnome-control-center"_s, {u"universal-access"_s}, u"GNOME 設定"_s},
        {u"systemsettings"_s, {u"kcm_access"_s}, u"KDE 系統設定"_s},
        {u"xfce4-accessibility-settings"_s, {}, u"Xfce 設定"_s},
        {u"mate-at-properties"_s, {}, u"MATE 控制中心"_s},
        {u"cinnamon-settings"_s, {u"universal-access"_s}, u"Cinnamon 系統設定"_s},
    };
    for (const SettingsProgram &program : programs) {
        const QString path = QStandardPaths::findExecutable(program.path);
        if (!path.isEmpty())
            return SettingsProgram{path, program.arguments, program.title};
    }
    return std::nullopt;
}

bool PermissionWindow::openAccessibilitySettings()
{
    const auto program = accessibilitySettings();
    if (!program)
        return false;
    // Detached through the one spawn path: the settings program is the user's,
    // runs on after us and gets none of our descriptors.
    const ChildSpawn::Words argv(QStringList{program->path} + program->arguments);
    ChildSpawn::Setup setup;
    setup.program = argv.first();
    setup.argv = argv.data();
    setup.envp = environ;
    setup.detached = true;
    int error = 0;
    return ChildSpawn::start(setup, error) == 0;
}

void PermissionWindow::build()
{
    m_view = std::make_unique<QQuickView>();
    // The product's name alone: Qt adds the display name to any other title.
    m_view->setTitle(Copy::appName);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(int(Theme::permissionWidth), int(Theme::permissionHeight));
    const QString program = settingsProgram ? settingsProgram() : QString();
    const QPalette palette = QGuiApplication::palette();
    m_view->setColor(palette.color(QPalette::Window));
    QFont title = QGuiApplication::font();
    title.setWeight(QFont::DemiBold);
    m_view->setInitialProperties({
        {u"controller"_s, QVariant::fromValue<QObject *>(this)},
        {u"texts"_s,
         QVariantMap{{u"title"_s, Copy::permissionTitle},
                     {u"body"_s, Copy::permissionBody},
                     {u"steps"_s, Copy::permissionSteps},
                     {u"settingsProgram"_s,
                      program.isEmpty() ? Copy::permissionNoSettings : Copy::permissionOpensSettings.arg(program)},
                     {u"grantedTitle"_s, Copy::permissionGrantedTitle},
                     {u"grantedBody"_s, Copy::permissionGrantedBody},
                     {u"openPrivacy"_s, Copy::openPrivacy},
                     {u"later"_s, Copy::later}}},
        {u"accent"_s, colourOf(Theme::accent)},
        {u"background"_s, palette.color(QPalette::Window)},
        {u"titleFont"_s, title},
        {u"bodyFont"_s, QGuiApplication::font()},
        {u"padding"_s, Theme::padding},
        {u"spacing"_s, Theme::space},
        {u"contentWidth"_s, Theme::permissionWidth},
    });
    m_view->setSource(QUrl(u"qrc:/vandrel/qml/PermissionView.qml"_s));
    for (const QQmlError &error : m_view->errors())
        qWarning("permission view: %s", qPrintable(error.toString()));
    // Closing only hides the window: it is shown again later, and closing it
    // must never end the application.
    m_view->installEventFilter(this);
    if (QQuickItem *root = m_view->rootObject())
        connect(root, &QQuickItem::implicitHeightChanged, this, &PermissionWindow::fitHeight);
    fitHeight();
}

void PermissionWindow::fitHeight()
{
    QQuickItem *root = m_view->rootObject();
    if (!root || root->implicitHeight() <= 0)
        return;
    const int height = qCeil(root->implicitHeight());
    m_view->setMinimumSize(QSize(int(Theme::permissionWidth), height));
    m_view->resize(m_view->width(), height);
}

bool PermissionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view.get() && event->type() == QEvent::Close) {
        event->ignore();
        hide();
        return true;
    }
    return false;
}

void PermissionWindow::show()
{
    if (!m_view)
        build();
    setGranted(false);
    if (!m_view->isVisible()) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            m_view->setPosition(area.center() - QPoint(m_view->width() / 2, m_view->height() / 2));
        }
    }
    m_view->show();
    m_view->raise();
    m_view->requestActivate();

    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(trustPollMs);
    connect(m_timer.get(), &QTimer::timeout, this, &PermissionWindow::tick);
    m_timer->start();
}

void PermissionWindow::hide()
{
    if (m_view)
        m_view->hide();
}

bool PermissionWindow::isVisible() const { return m_view && m_view->isVisible(); }

void PermissionWindow::tick()
{
    if (!trusted || !trusted())
        return;
    AppLog::write(u"AX trusted: true (permission granted)"_s);
    m_timer->stop();
    if (isVisible()) {
        // Browsers started before accessibility was on never show their pages: say so.
        setGranted(true);
        m_grantedHide.start(grantedNoticeMs);
    }
    emit trustGranted();
    if (m_settings->hoverEnabled() && startHover)
        startHover();
}

void PermissionWindow::setGranted(bool granted)
{
    m_granted = granted;
    if (!granted)
        m_grantedHide.stop();
    if (QQuickItem *root = m_view->rootObject())
        root->setProperty("granted", granted);
}

void PermissionWindow::openPrivacy()
{
    // The prompt first: it switches accessibility on before the settings open.
    if (prompt)
        prompt();
    if (openSettings)
        openSettings();
}

void PermissionWindow::later() { hide(); }

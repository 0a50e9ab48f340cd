#include "app/PermissionWindow.h"

#include "app/DropdownRendering.h"
#include "hover/AXTrust.h"
#include "settings/AppLog.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"
#include "settings/Theme.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QStandardPaths>

namespace {

QColor colourOf(const Theme::Rgba &c)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

} // namespace

PermissionWindow::PermissionWindow(AppSettings *settings, QObject *parent)
    : QObject(parent),
      trusted([] { return AXTrust::trusted(); }),
      prompt([] { AXTrust::prompt(); }),
      openSettings([] { openAccessibilitySettings(); }),
      m_settings(settings)
{
    DropdownRendering::preferSoftware();
    m_grantedHide.setSingleShot(true);
    connect(&m_grantedHide, &QTimer::timeout, this, &PermissionWindow::hide);
}

PermissionWindow::~PermissionWindow() = default;

bool PermissionWindow::openAccessibilitySettings()
{
    // The accessibility page of whichever desktop's settings program is installed.
    struct Program
    {
        QString name;
        QStringList arguments;
    };
    const QList<Program> programs{
        {u"gnome-control-center"_qs, {u"universal-access"_qs}},
        {u"systemsettings"_qs, {u"kcm_access"_qs}},
        {u"xfce4-accessibility-settings"_qs, {}},
        {u"mate-at-properties"_qs, {}},
        {u"cinnamon-settings"_qs, {u"universal-access"_qs}},
    };
    for (const Program &program : programs) {
        const QString path = QStandardPaths::findExecutable(program.name);
        if (!path.isEmpty() && QProcess::startDetached(path, program.arguments))
            return true;
    }
    return false;
}

void PermissionWindow::build()
{
    m_view = std::make_unique<QQuickView>();
    m_view->setTitle(Copy::permissionTitle);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(int(Theme::permissionWidth), int(Theme::permissionHeight));
    m_view->setMinimumSize(QSize(int(Theme::permissionWidth), 320));
    const QPalette palette = QGuiApplication::palette();
    m_view->setColor(palette.color(QPalette::Window));
    QFont title = QGuiApplication::font();
    title.setWeight(QFont::DemiBold);
    m_view->setInitialProperties({
        {u"controller"_qs, QVariant::fromValue<QObject *>(this)},
        {u"texts"_qs, QVariantMap{{u"title"_qs, Copy::permissionTitle},
                                  {u"body"_qs, Copy::permissionBody},
                                  {u"steps"_qs, Copy::permissionSteps},
                                  {u"grantedTitle"_qs, Copy::permissionGrantedTitle},
                                  {u"grantedBody"_qs, Copy::permissionGrantedBody},
                                  {u"openPrivacy"_qs, Copy::openPrivacy},
                                  {u"later"_qs, Copy::later}}},
        {u"accent"_qs, colourOf(Theme::accent)},
        {u"background"_qs, palette.color(QPalette::Window)},
        {u"titleFont"_qs, title},
        {u"bodyFont"_qs, QGuiApplication::font()},
        {u"padding"_qs, Theme::padding},
        {u"spacing"_qs, Theme::space},
        {u"contentWidth"_qs, Theme::permissionWidth},
    });
    m_view->setSource(QUrl(u"qrc:/vandrel/qml/PermissionView.qml"_qs));
    for (const QQmlError &error : m_view->errors())
        qWarning("permission view: %s", qPrintable(error.toString()));
    // Closing only hides the window: it is shown again later, and closing it
    // must never end the application.
    m_view->installEventFilter(this);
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

bool PermissionWindow::isVisible() const
{
    return m_view && m_view->isVisible();
}

void PermissionWindow::tick()
{
    if (!trusted || !trusted())
        return;
    AppLog::write(u"AX trusted: true (permission granted)"_qs);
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
    m_view->setTitle(granted ? Copy::permissionGrantedTitle : Copy::permissionTitle);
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

void PermissionWindow::later()
{
    hide();
}

#include "app/DropdownPanel.h"

#include "app/DropdownActions.h"
#include "app/DropdownAnchor.h"
#include "app/DropdownGlyphs.h"
#include "app/DropdownPlacement.h"
#include "app/DropdownRendering.h"
#include "app/DropdownThumbnails.h"
#include "app/X11WorkArea.h"
#include "engine/DownloadManager.h"
#include "engine/ToolInstaller.h"
#include "hover/Coordinates.h"
#include "hover/X11Compositor.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPalette>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegion>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The same click that closed the panel from outside may reach the tray icon
// this long afterwards.
constexpr qint64 sameClickMs = 300;
constexpr int fadeInMs = 120;

} // namespace

DropdownPanel::DropdownPanel(DownloadManager *manager, AppSettings *settings, ToolInstaller *tools, QObject *parent)
    : QObject(parent),
      m_manager(manager),
      m_settings(settings),
      m_tools(tools)
{
    DropdownRendering::preferSoftware();
    m_actions = new DropdownActions(m_manager, m_settings, m_tools, this);
    connect(m_actions, &DropdownActions::pickImagesRequested, this, &DropdownPanel::pickPageImages);
    // The chooser has no window of ours to return the focus to: without it the
    // application is left with no focus, which reads as another one taking it.
    connect(m_actions, &DropdownActions::folderChooserClosed, this, [this] {
        if (isVisible())
            m_view->requestActivate();
    });
}

DropdownPanel::~DropdownPanel() { removeDismissMonitors(); }

void DropdownPanel::build()
{
    m_actions->setAccessTrusted(m_accessTrusted);

    m_view = std::make_unique<QQuickView>();
    QSurfaceFormat format = m_view->format();
    format.setAlphaBufferSize(8);
    m_view->setFormat(format);
    m_view->setColor(Qt::transparent);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->engine()->addImageProvider(u"glyph"_s, new DropdownGlyphs);
    m_view->engine()->addImageProvider(u"thumb"_s, new DropdownThumbnails);
    m_view->setInitialProperties({
        {u"manager"_s, QVariant::fromValue<QObject *>(m_manager)},
        {u"settings"_s, QVariant::fromValue<QObject *>(m_settings)},
        {u"tools"_s, QVariant::fromValue<QObject *>(m_tools)},
        {u"actions"_s, QVariant::fromValue<QObject *>(m_actions)},
    });
    m_view->setSource(QUrl(u"qrc:/vandrel/qml/DropdownFrame.qml"_s));
    for (const QQmlError &error : m_view->errors())
        qWarning("dropdown view: %s", qPrintable(error.toString()));
    m_frame = m_view->rootObject();
    m_view->resize(int(DropdownPlacement::width) + 2 * m_margin, int(DropdownPlacement::defaultHeight) + 2 * m_margin);

    m_fade = new QPropertyAnimation(this);
    m_fade->setTargetObject(m_frame);
    m_fade->setPropertyName("opacity");
    m_fade->setDuration(fadeInMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);

    if (m_frame)
        connect(m_frame, SIGNAL(contentHeightChanged()), this, SLOT(remeasure()));
    m_view->installEventFilter(this);
}

void DropdownPanel::remeasure()
{
    if (isVisible())
        place();
}

QQuickItem *DropdownPanel::dropdownView() const
{
    return m_frame ? m_frame->findChild<QQuickItem *>(u"queueDropdown"_s) : nullptr;
}

QRect DropdownPanel::cardGeometry() const
{
    if (!m_view)
        return {};
    return m_view->geometry().adjusted(m_margin, m_margin, -m_margin, -m_margin);
}

void DropdownPanel::applyForm()
{
    // Made without a compositor, the window has no alpha channel for the shadow now that one runs.
    X11Compositor::remakeForCompositor(m_view.get());
    m_windowed = m_wantWindowed;
    // Asked at every show: a compositor can start or stop meanwhile.
    const bool opaque = m_windowed || !X11Compositor::running();
    m_margin = opaque ? 0 : shadowMargin;
    m_view->setFlags(m_windowed ? Qt::Window : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The product's name alone: Qt adds the display name to any other title.
    m_view->setTitle(Copy::appName);
    // Without a compositor transparent pixels come out black: fill the window.
    m_view->setColor(opaque ? QGuiApplication::palette().color(QPalette::Window) : QColor(Qt::transparent));
    if (m_frame) {
        m_frame->setProperty("shadowMargin", m_margin);
        m_frame->setProperty("cornerRadius", m_windowed ? 0 : cornerRadius);
    }
}

void DropdownPanel::place()
{
    // The anchor of this show, never the pointer: a later height change grows
    // the panel from the same edge.
    QScreen *screen = m_anchor.isEmpty() ? nullptr : QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    std::optional<QRectF> visible;
    QRect anchor = m_anchor;
    if (screen) {
        const QRect workArea = X11WorkArea::of(screen);
        visible = QRectF(workArea);
        if (anchor.isEmpty())
            anchor = DropdownAnchor::corner(screen->geometry(), workArea);
        anchor = DropdownAnchor::hold(anchor, workArea);
    }
    const qreal fitting = m_frame ? m_frame->property("contentHeight").toReal() : 0;
    const qreal height = DropdownPlacement::panelHeight(fitting);
    QRectF placed = DropdownPlacement::place(QRectF(anchor), visible, height, Coordinates::primaryTop());
    if (visible)
        placed = DropdownPlacement::holdInside(placed, *visible);
    const QRect card = placed.toRect();
    if (m_windowed) {
        // An ordinary window: centred once, then where the user puts it.
        const QSize size = card.size();
        if (!m_placedWindow && screen)
            m_view->setPosition(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        m_placedWindow = true;
        m_view->resize(size);
        m_view->setMask(QRegion());
        return;
    }
    const QRect frame = card.adjusted(-m_margin, -m_margin, m_margin, m_margin);
    m_view->setGeometry(frame);
    if (m_margin > 0) {
        m_view->setMask(QRegion());
    } else {
        // Cut to the rounded card (the X Shape extension): its corners would be square.
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(frame.size())), cornerRadius, cornerRadius);
        m_view->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void DropdownPanel::prepare()
{
    if (!m_view)
        build();
}

void DropdownPanel::prepareSoon()
{
    // Loading the view's types, creating its objects and starting the
    // accessibility bridge take about a tenth of a second, mostly spent
    // waiting on other threads and the session bus: better at start than
    // after the first click.
    QTimer::singleShot(prepareDelayMs, this, &DropdownPanel::prepare);
}

void DropdownPanel::show(const QRect &anchor)
{
    prepare();
    // An empty one keeps the last anchor.
    if (!anchor.isEmpty())
        m_anchor = anchor;
    if (!m_view->isVisible())
        applyForm();
    place();
    m_fade->stop();
    if (m_frame)
        m_frame->setOpacity(0);
    // A show since the last close from outside: the next click is no longer that same click.
    m_outsideHide.invalidate();
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
    m_fade->start();
    removeDismissMonitors();
    if (!m_windowed)
        installDismissMonitors();
}

void DropdownPanel::showQueue(const QRect &anchor)
{
    prepare();
    if (QQuickItem *view = dropdownView())
        QMetaObject::invokeMethod(view, "showQueue");
    show(anchor);
}

void DropdownPanel::toggle(const QRect &anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    if (m_outsideHide.isValid() && m_outsideHide.elapsed() < sameClickMs)
        return;
    show(anchor);
}

void DropdownPanel::hide()
{
    if (m_view) {
        m_fade->stop();
        m_view->hide();
    }
    removeDismissMonitors();
}

bool DropdownPanel::isVisible() const { return m_view && m_view->isVisible(); }

void DropdownPanel::setAccessTrusted(bool trusted)
{
    m_accessTrusted = trusted;
    if (m_actions)
        m_actions->setAccessTrusted(trusted);
}

void DropdownPanel::pickPageImages() { DropdownPageImages::pick(m_manager, pageAddress); }

void DropdownPanel::installDismissMonitors()
{
    // Clicks and Escape anywhere in this application pass through the filter;
    // another application taking the focus makes this one inactive.
    qApp->installEventFilter(this);
    m_appState = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A dialog of ours (the folder chooser) holding the focus is no other application.
        if (state != Qt::ApplicationActive && isVisible() && !onIcon(QCursor::pos()) && !QGuiApplication::modalWindow())
            hideFromOutside();
    });
    m_monitoring = true;
}

void DropdownPanel::removeDismissMonitors()
{
    if (!m_monitoring)
        return;
    qApp->removeEventFilter(this);
    disconnect(m_appState);
    m_monitoring = false;
}

bool DropdownPanel::onIcon(const QPoint &global) const { return !m_anchor.isEmpty() && m_anchor.contains(global); }

void DropdownPanel::hideFromOutside()
{
    m_outsideHide.start();
    hide();
}

bool DropdownPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view.get() && event->type() == QEvent::Close && m_windowed) {
        // The close box: the window stays unless the application quits (a
        // quit leaves the loop without closing windows, see QuitGate).
        event->ignore();
        emit windowCloseRequested();
        return true;
    }
    // The rest only while the popup's dismiss monitors are on.
    if (!m_monitoring || !isVisible())
        return false;
    // A dialog opened from the panel (the folder chooser) has Escape and clicks first.
    if (QWindow *modal = QGuiApplication::modalWindow(); modal && modal != m_view.get())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        // Every press reaches a window first; only those of other windows count.
        if (!watched->isWindowType() || watched == m_view.get())
            break;
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton)
            break;
        // A click on the tray icon is left to the icon, whose action toggles the panel.
        if (!onIcon(press->globalPosition().toPoint()))
            hideFromOutside();
        break;
    }
    default:
        break;
    }
    return false;
}

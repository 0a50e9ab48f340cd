#include "hover/HoverButtonPanel.h"

#include "hover/Coordinates.h"
#include "hover/HoverPanel.h"
#include "hover/TipView.h"
#include "hover/TuftButtonView.h"
#include "hover/X11Compositor.h"
#include "settings/Copy.h"
#include "settings/Theme.h"

#include <QLabel>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

HoverButtonPanel::HoverButtonPanel(std::function<QPointF()> pointerSource, QObject *parent)
    : QObject(parent),
      pointer(std::move(pointerSource)),
      m_panel(new HoverPanel),
      m_content(new QWidget(m_panel)),
      m_button(nullptr),
      m_tip(nullptr),
      fade(new QPropertyAnimation(m_panel, "windowOpacity", this))
{
    m_content->setGeometry(0, 0, 60, 60);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    // The tip first, so the button lies above it.
    m_tip = new TipView(m_content);
    m_tip->hide();
    m_button = new TuftButtonView(m_content);
    m_button->setGeometry(0, 0, 0, 0);

    connect(m_button, &TuftButtonView::clicked, this, &HoverButtonPanel::clicked);
    connect(m_button, &TuftButtonView::hovered, this,
            [this](bool inside) { layout(inside || m_button->model.phase == HoverButtonPhase::failed); });
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        if (fade->endValue().toReal() > 0 || !m_hiding)
            return;
        m_panel->hide();
        m_panel->setWindowOpacity(1);
        m_hiding = false;
    });
}

HoverButtonPanel::~HoverButtonPanel()
{
    fade->stop();
    delete m_panel;
}

void HoverButtonPanel::present(const QRectF &axFrame)
{
    m_hiding = false;
    const QRectF f = Coordinates::appKitRect(axFrame);
    const qreal side = Theme::hoverButtonSize;
    const qreal inset = Theme::hoverButtonInset;
    m_anchor = QRectF(std::max(f.left() + 2, f.right() - inset - side),
                      std::max(f.top() + 2, f.bottom() - inset - side), side, side);
    layout(m_button->model.phase == HoverButtonPhase::failed);

    if (!m_panel->isVisible()) {
        fade->stop();
        m_panel->setWindowOpacity(0);
        m_panel->show();
        m_panel->raise();
        fade->setDuration(fadeInMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start();
    } else if (fade->state() == QAbstractAnimation::Running && fade->endValue().toReal() == 0) {
        fade->stop();
        m_panel->setWindowOpacity(1);
    }
}

void HoverButtonPanel::layout(bool showTip)
{
    const HoverButtonModel &model = m_button->model;
    QString text;
    switch (model.phase) {
    case HoverButtonPhase::idle:
        text = Copy::tipDownload;
        break;
    case HoverButtonPhase::running:
        text = Copy::tipRunning;
        break;
    case HoverButtonPhase::done:
        text = Copy::tipDone;
        break;
    case HoverButtonPhase::failed:
        text = model.message.isEmpty() ? Copy::tipRetry : model.message;
        break;
    }
    m_tip->label->setText(text);
    m_tip->setVisible(showTip);

    const qreal side = Theme::hoverButtonSize;
    qreal left = 0;
    qreal tipWidth = 0;
    qreal tipHeight = 0;
    if (showTip) {
        const QSizeF measured = m_tip->measure();
        tipWidth = std::min(std::ceil(measured.width()) + 20, 280.0);
        tipHeight = std::ceil(measured.height()) + 12;
        left = gap + tipWidth;
    }
    // A tip taller than the disc and its margins would reach below the window;
    // the window grows downwards by that much, the disc staying on its anchor.
    const qreal tipBottom = (side - tipHeight) / 2 + shadowPad;
    const qreal below = showTip ? std::max<qreal>(0, -tipBottom) : 0;

    // In the y-up space: origin at the bottom-left.
    m_frame = QRectF(m_anchor.left() - shadowPad - left, m_anchor.top() - shadowPad - below,
                     left + side + 2 * shadowPad, std::max(side, tipHeight) + 2 * shadowPad + below);
    const QRect window = Coordinates::windowRect(m_frame).toAlignedRect();
    X11Compositor::keepShapeAcrossMove(m_panel, window);
    m_panel->setGeometry(window);
    m_content->setGeometry(0, 0, window.width(), window.height());

    // Child widgets are placed from the top; the y-up layout is mirrored.
    const int height = window.height();
    const int buttonSide = int(side + 2 * shadowPad);
    m_button->setGeometry(int(left), height - int(below) - buttonSide, buttonSide, buttonSide);
    if (showTip) {
        const qreal tipY = tipBottom + below;
        m_tip->setGeometry(int(shadowPad), height - int(tipY + tipHeight), int(tipWidth), int(tipHeight));
    }
    X11Compositor::shapeHoverPanel(m_panel, m_button, m_button->disc(), m_button->hovering, m_tip);
    m_button->update();
}

void HoverButtonPanel::apply(const HoverButtonModel &model)
{
    // The tick applies the queue's state five times a second; most of the
    // time nothing changed and nothing needs drawing again.
    if (model == m_button->model)
        return;
    m_button->model = model;
    // The tip is laid out again with the new state, so that its words always
    // match the disc; a failure's text shows without hovering.
    layout(m_button->hovering || model.phase == HoverButtonPhase::failed);
}

void HoverButtonPanel::fadeOut()
{
    if (!m_panel->isVisible() || m_hiding)
        return;
    m_hiding = true;
    fade->stop();
    fade->setDuration(fadeOutMs);
    fade->setStartValue(m_panel->windowOpacity());
    fade->setEndValue(0.0);
    fade->start();
}

void HoverButtonPanel::hideImmediately()
{
    m_hiding = false;
    fade->stop();
    m_panel->hide();
    m_panel->setWindowOpacity(1);
}

bool HoverButtonPanel::isMouseInside() const { return m_panel->isVisible() && pointer && m_frame.contains(pointer()); }

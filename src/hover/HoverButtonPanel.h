#pragma once

#include "hover/HoverButtonModel.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>

class HoverPanel;
class QPropertyAnimation;
class TipView;
class TuftButtonView;

// The floating download button over the top-right corner of a target, with
// its tip. Placement is worked out in the y-up screen space (origin on the
// primary screen's top edge, y growing upwards); only the window's final
// geometry is converted to Qt's global coordinates. GUI thread.
class HoverButtonPanel : public QObject
{
    Q_OBJECT
public:
    // pointer: the pointer position in the y-up space.
    explicit HoverButtonPanel(std::function<QPointF()> pointer, QObject *parent = nullptr);
    ~HoverButtonPanel() override;

    static constexpr qreal shadowPad = 12;
    static constexpr qreal gap = 8;
    static constexpr int fadeInMs = 120;
    static constexpr int fadeOutMs = 150;

    // Shows the button at the top-right corner of a frame in accessibility
    // (y-down) coordinates.
    void present(const QRectF &axFrame);
    void apply(const HoverButtonModel &model);
    void fadeOut();
    void hideImmediately();
    // The panel is visible and the pointer lies inside its frame.
    bool isMouseInside() const;

    bool hiding() const { return m_hiding; }
    // Where the disc goes, in the y-up space.
    QRectF anchor() const { return m_anchor; }
    // The window's frame in the y-up space, as the last layout set it.
    QRectF frame() const { return m_frame; }

    HoverPanel *panel() const { return m_panel; }
    TuftButtonView *button() const { return m_button; }
    TipView *tip() const { return m_tip; }
    QWidget *content() const { return m_content; }

signals:
    // The disc was clicked, with (Alt held, Shift held).
    void clicked(bool option, bool shift);

private:
    void layout(bool showTip);

    std::function<QPointF()> pointer;
    HoverPanel *m_panel;
    QWidget *m_content;
    TuftButtonView *m_button;
    TipView *m_tip;
    QPropertyAnimation *fade;
    bool m_hiding = false;
    QRectF m_anchor;
    QRectF m_frame;
};

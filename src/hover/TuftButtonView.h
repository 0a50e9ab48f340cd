#pragma once

#include "hover/HoverButtonModel.h"

#include <QRectF>
#include <QWidget>

class QPainter;

// The round download button: a disc in the theme's colours with the arrow,
// the progress ring with its percentage, the check mark or an exclamation
// mark. Only the disc (the view inset by pad) reacts to the pointer; a click
// is a release inside the disc. GUI thread.
class TuftButtonView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pad = 12;

    explicit TuftButtonView(QWidget *parent = nullptr);

    HoverButtonModel model;
    bool hovering = false;

    QRectF disc() const;

signals:
    // A release inside the disc, with (Alt held, Shift held).
    void clicked(bool option, bool shift);
    // The pointer entered or left the disc.
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool inside);
    bool onDisc(const QPointF &global) const;
    void drawMark(QPainter &p) const;
};

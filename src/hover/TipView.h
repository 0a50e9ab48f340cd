#pragma once

#include <QSizeF>
#include <QWidget>

class QLabel;

// The dark rounded tip beside the button with one short text, at most 4 lines.
// GUI thread.
class TipView : public QWidget
{
    Q_OBJECT
public:
    explicit TipView(QWidget *parent = nullptr);

    QLabel *label;

    // The text's size when wrapped within 260 by 200 points, at most 4 lines.
    QSizeF measure() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

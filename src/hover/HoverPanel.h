#pragma once

#include <QWidget>

// The floating window that carries the button: frameless, above other
// windows, on every workspace, translucent; it never takes the keyboard focus
// and showing it never activates this application. GUI thread.
class HoverPanel : public QWidget
{
    Q_OBJECT
public:
    explicit HoverPanel(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

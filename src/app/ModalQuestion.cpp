#include "app/ModalQuestion.h"

#include "settings/Copy.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

void ModalQuestion::fitTexts(QMessageBox &box, int maxWidth)
{
    // QMessageBox wraps its texts at a width of its own guess, which breaks
    // even a short Chinese sentence: each label gets the width its text needs.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        int width = 0;
        for (const QString &line : label->text().split(u'\n'))
            width = std::max(width, label->fontMetrics().horizontalAdvance(line));
        label->setMinimumWidth(std::min(width + 2, maxWidth));
    }
}

bool ModalQuestion::ask(const QString &title, const QString &text, const QString &first, const QString &second)
{
    QMessageBox box;
    box.setWindowTitle(Copy::appName);
    box.setText(title);
    box.setInformativeText(text);
    QPushButton *yes = box.addButton(first, QMessageBox::AcceptRole);
    box.addButton(second, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    fitTexts(box);
    box.raise();
    box.activateWindow();
    box.exec();
    return box.clickedButton() == yes;
}

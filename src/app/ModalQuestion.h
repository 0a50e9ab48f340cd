#pragma once

#include <QString>

class QMessageBox;

// A modal question of the application's own (the quit confirmation), titled
// with the product's name and as wide as its texts need: a short sentence is
// never broken across lines. GUI thread.
namespace ModalQuestion {

// Answers true when the first button, the positive answer, was chosen.
bool ask(const QString &title, const QString &text, const QString &first, const QString &second);

// Widens the box's texts to their one-line width, up to `maxWidth` pixels;
// what is longer wraps at that width.
inline constexpr int maxTextWidth = 420;
void fitTexts(QMessageBox &box, int maxWidth = maxTextWidth);

} // namespace ModalQuestion

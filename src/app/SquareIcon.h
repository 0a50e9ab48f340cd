#pragma once

#include <QIcon>

// An icon drawn as a square centred in whatever rectangle it is asked for
// (a tray slot need not be square: trayer's is 22×26, 44×26 at scale 2), at
// an alpha, rendered afresh at each size so that it stays sharp.
namespace SquareIcon {

QIcon make(const QIcon &source, qreal alpha = 1.0);

} // namespace SquareIcon

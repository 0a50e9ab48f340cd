#pragma once

#include "hover/X11Connection.h"

#include <QPointF>

#include <memory>
#include <optional>

// Where the pointer is on the X screen, in root-window pixels (y down; the
// same as Qt's global coordinates on an unscaled display). Any thread.
class X11Pointer
{
public:
    explicit X11Pointer(std::shared_ptr<X11Connection> connection = X11Connection::shared());

    // Absent when the server cannot be asked.
    std::optional<QPointF> position() const;

private:
    std::shared_ptr<X11Connection> x;
};

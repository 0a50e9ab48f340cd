#pragma once

#include <QString>

// What the floating button shows: ready to download, a running download with
// its progress, a finished one, or a failure with its text.
enum class HoverButtonPhase
{
    idle,
    running,
    done,
    failed
};

// The button's state, a plain value set through HoverButtonPanel::apply.
struct HoverButtonModel
{
    HoverButtonPhase phase = HoverButtonPhase::idle;
    double progress = 0; // 0 to 1
    QString message;     // the failure text; empty otherwise

    bool operator==(const HoverButtonModel &) const = default;
};

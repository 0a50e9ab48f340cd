#pragma once

#include "hover/HoverPlatform.h"
#include "hover/X11ActiveWindow.h"
#include "hover/X11Pointer.h"

#include <memory>

class X11ActiveWindowWatch;
class X11MotionWatch;

// The hover monitor's desktop on X11: the pointer and its raw motion through
// xcb, the frontmost application from EWMH (its changes watched on the GUI
// thread from construction on), trust from the accessibility bus.
class X11HoverPlatform final : public HoverPlatform
{
public:
    X11HoverPlatform();
    ~X11HoverPlatform() override;

    QPointF pointer() override;
    std::optional<FrontApp> frontmost() override;
    std::optional<FrontApp> frontmostOutsideSelf() override;
    bool trusted() override;
    void watchMotion(std::function<void()> onMotion) override;

private:
    X11Pointer pointerSource;
    X11ActiveWindow activeWindow;
    std::unique_ptr<X11MotionWatch> motion;
    std::unique_ptr<X11ActiveWindowWatch> activeWatch;
};

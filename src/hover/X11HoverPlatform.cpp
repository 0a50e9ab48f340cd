/*
 * Answers each question about the desktop by passing it to a helper object, converting pointer
 * positions on the way out.
 */
#include "hover/X11HoverPlatform.h"

#include "hover/AXTrust.h"
#include "hover/Coordinates.h"
#include "hover/X11ActiveWindowWatch.h"
#include "hover/X11MotionWatch.h"

#include <QCursor>

// The callback uses activeWindow, which is declared before activeWatch and so is built before it
// and destroyed after it.
X11HoverPlatform::X11HoverPlatform()
    : activeWatch(std::make_unique<X11ActiveWindowWatch>([this] { activeWindow.noteActiveWindow(); }))
{
    activeWindow.noteActiveWindow();
}

X11HoverPlatform::~X11HoverPlatform() = default;

QPointF X11HoverPlatform::pointer()
{
    // The X server answers in device pixels, as the accessibility layer does;
    // Qt's cursor position, the fallback, is device-independent already.
    const auto position = pointerSource.position();
    return position ? Coordinates::appKitPoint(*position) : Coordinates::appKitPointFromQt(QPointF(QCursor::pos()));
}

std::optional<FrontApp> X11HoverPlatform::frontmost() { return activeWindow.frontmost(); }

std::optional<FrontApp> X11HoverPlatform::frontmostOutsideSelf() { return activeWindow.frontmostOutsideSelf(); }

bool X11HoverPlatform::trusted() { return AXTrust::trusted(); }

void X11HoverPlatform::watchMotion(std::function<void()> onMotion)
{
    // The old watch goes before a new one is made, so two never overlap; an empty function just
    // ends watching.
    motion.reset();
    if (onMotion)
        motion = std::make_unique<X11MotionWatch>(std::move(onMotion));
}

#pragma once

#include <QPointF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The application whose window is in front.
struct FrontApp
{
    qint32 pid = 0;
    // The identifier the browser tables know ("org.chromium.Chromium");
    // absent for applications that are no known browser.
    std::optional<QString> bundleID;
    QString name;       // shown to people; may be empty
    quint32 window = 0; // the window in front, as the desktop names it; 0 when unknown

    bool operator==(const FrontApp &) const = default;
};

// What the hover monitor asks of the desktop, so that its state machine runs
// against made-up answers in tests.
class HoverPlatform
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~HoverPlatform();

    // The pointer in the y-up screen space (Coordinates). GUI thread.
    virtual QPointF pointer() = 0;
    // The frontmost application; absent when nothing is in front. Any thread.
    virtual std::optional<FrontApp> frontmost() = 0;
    // The frontmost application, except that while this process is in front
    // (its own dropdown has the focus) the one in front before it. Any thread.
    virtual std::optional<FrontApp> frontmostOutsideSelf() { return frontmost(); }
    // Whether other applications' elements may be read (AXTrust). GUI thread.
    virtual bool trusted() = 0;
    // Calls onMotion on the GUI thread whenever the pointer moves (also while
    // a button is held); an empty function stops watching.
    virtual void watchMotion(std::function<void()> onMotion) = 0;
    virtual Clock::time_point now() { return Clock::now(); }
};

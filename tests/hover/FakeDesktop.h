#pragma once

// A made-up desktop for the hover monitor: the pointer, the window in front,
// trust and time are what the test says; pointer motion is reported when the
// test calls `motion`.

#include "hover/HoverPlatform.h"

#include <functional>
#include <optional>

struct FakeDesktop final : HoverPlatform
{
    QPointF at; // y-up
    std::optional<FrontApp> front;
    bool trust = true;
    int trustAsks = 0;
    Clock::time_point t = Clock::time_point() + std::chrono::seconds(1000);
    std::function<void()> motion;

    QPointF pointer() override { return at; }
    std::optional<FrontApp> frontmost() override { return front; }
    bool trusted() override
    {
        ++trustAsks;
        return trust;
    }
    void watchMotion(std::function<void()> onMotion) override { motion = std::move(onMotion); }
    Clock::time_point now() override { return t; }
};

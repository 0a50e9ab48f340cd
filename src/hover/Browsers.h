#pragma once

#include <QString>

#include <optional>

// How the hover logic talks to a browser: Safari, a Chromium browser (asked once
// to expose its web content), or one that is read through accessibility only.
enum class BrowserFamily
{
    safari,
    chromium,
    axOnly
};

namespace Browsers {
// The family of the frontmost application's identifier; none when it is no
// known browser. Pure; any thread.
std::optional<BrowserFamily> family(const std::optional<QString> &bundleID);
} // namespace Browsers

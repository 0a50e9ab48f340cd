#pragma once

#include "hover/AXHelper.h"
#include "hover/Browsers.h"
#include "settings/AutomationChoice.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Finds the address of the page in the frontmost browser window and keeps the
// last answer for a moment, per browser process: refresh() skips all work for
// 1.5 s after a successful read for the same process, and cached() answers for
// 2.0 s. The address comes from the browser's accessibility tree (the web
// area's document address, else the text of the address field).
//
// The other road, asking Safari or a Chromium browser through Apple Events,
// does not exist on Linux: appleScriptURL answers nothing and no script is
// ever started, so the automation answer only decides whether that road would
// be tried.
//
// Thread-safe: refresh and cached are called from the hover worker and from
// background callers; one lock guards the cache fields and is never held while
// the tree is read.
class PageURLReader
{
public:
    using Clock = std::chrono::steady_clock;

    explicit PageURLReader(AXHelper &ax = AXHelper::shared(), std::function<Clock::time_point()> now = Clock::now);

    // The cached address when it belongs to pid and is less than 2 s old.
    std::optional<QString> cached(qint32 pid) const;

    // Reads the address of pid's focused window (or its first window) into
    // the cache; a failed read leaves the cache as it was. appName is the
    // browser's display name, used only by the Apple Events query.
    void refresh(qint32 pid, const QString &appName, BrowserFamily family, AutomationChoice automation,
                 bool allowScript);

    // The page address at or below element: the first web area's http(s)
    // address, depth first; only when there is none, the first address
    // field's text. Gives up at depth 8 and looks at the first 30 children of
    // each element.
    std::optional<QString> search(const AXElement &element, int depth = 0);

    // An address field's text as an address: as it is when it has a scheme,
    // "https://" in front when it looks like a host name, else nothing.
    static std::optional<QString> omnibox(const QString &value);

    // The frontmost tab's address by Apple Events: nothing on this platform.
    static std::optional<QString> appleScriptURL(const QString &name, BrowserFamily family);

private:
    // The web area's address; the first address field's text met on the way
    // lands in fieldAddress.
    std::optional<QString> searchPage(const AXElement &element, int depth, std::optional<QString> &fieldAddress);

    AXHelper &ax;
    std::function<Clock::time_point()> now;

    mutable std::mutex lock; // guards the four fields below
    qint32 cachedPID = 0;
    std::optional<QString> cachedURL;
    Clock::time_point cachedAt = Clock::time_point::min();
    bool scriptInFlight = false;
};

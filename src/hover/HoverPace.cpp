#include "hover/HoverPace.h"

HoverPace::Step HoverPace::moved(Clock::time_point now, bool busy)
{
    if (waiting || pending)
        return {};
    if (busy) {
        pending = true;
        return {};
    }
    return next(now);
}

void HoverPace::started(Clock::time_point now)
{
    startedOnce = true;
    lastStart = now;
}

HoverPace::Step HoverPace::finished(Clock::time_point now)
{
    if (!pending)
        return {};
    pending = false;
    return next(now);
}

void HoverPace::reset()
{
    startedOnce = false;
    waiting = false;
    pending = false;
}

HoverPace::Step HoverPace::next(Clock::time_point now)
{
    const auto since = now - lastStart;
    if (!startedOnce || since >= gap)
        return {Step::askNow, {}};
    waiting = true;
    return {Step::askLater, gap - since};
}

// The pacing of the hit tests that pointer motion asks for, on a made-up clock.

#include "hover/HoverPace.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace std::chrono_literals;
using Step = HoverPace::Step;

namespace {

constexpr auto gap = 80ms;

struct Event
{
    enum What
    {
        move,
        moveBusy,
        start,
        finish,
        fire,
        reset
    } what;
    int atMs;
    Step gives = {}; // for move, moveBusy and finish
    bool dueAfter = false;
};

const Step now{Step::askNow, {}};
Step later(std::chrono::milliseconds wait) { return {Step::askLater, wait}; }

} // namespace

TEST(HoverPace, MotionAsksAtOnceOnlyOutsideTheGap)
{
    struct Case
    {
        const char *what;
        std::vector<Event> events;
    } cases[] = {
        {"the first motion asks at once", {{Event::move, 0, now}}},
        {"motion within the gap waits for the rest of it, once",
         {{Event::start, 0},
          {Event::move, 30, later(50ms), true},
          {Event::move, 40, {}, true},
          {Event::move, 79, {}, true},
          {Event::fire, 80},
          {Event::start, 80},
          {Event::move, 170, now}}},
        {"motion when the gap is just up asks at once", {{Event::start, 0}, {Event::move, 80, now}}},
        {"motion during a hit test asks once after it, for the rest of the gap",
         {{Event::start, 0},
          {Event::moveBusy, 5, {}, true},
          {Event::moveBusy, 10, {}, true},
          {Event::finish, 30, later(50ms), true},
          {Event::move, 40, {}, true},
          {Event::fire, 80}}},
        {"a hit test that outlasts the gap: the one after it at once",
         {{Event::start, 0}, {Event::moveBusy, 10, {}, true}, {Event::finish, 120, now}}},
        {"no motion during a hit test: nothing after it", {{Event::start, 0}, {Event::finish, 5}}},
        {"the gap runs from the last start, whoever asked",
         {{Event::start, 0}, {Event::start, 100}, {Event::move, 150, later(30ms), true}}},
        {"a reset forgets the wait and the last start",
         {{Event::start, 0}, {Event::move, 10, later(70ms), true}, {Event::reset, 20}, {Event::move, 20, now}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HoverPace pace(gap);
        const auto t0 = HoverPace::Clock::time_point() + 1000s;
        for (const Event &e : c.events) {
            SCOPED_TRACE(e.atMs);
            const auto at = t0 + std::chrono::milliseconds(e.atMs);
            std::optional<Step> got;
            switch (e.what) {
            case Event::move:
                got = pace.moved(at, false);
                break;
            case Event::moveBusy:
                got = pace.moved(at, true);
                break;
            case Event::start:
                pace.started(at);
                break;
            case Event::finish:
                got = pace.finished(at);
                break;
            case Event::fire:
                pace.fired();
                break;
            case Event::reset:
                pace.reset();
                break;
            }
            if (got) {
                EXPECT_EQ(*got, e.gives);
            }
            EXPECT_EQ(pace.due(), e.dueAfter);
        }
    }
}

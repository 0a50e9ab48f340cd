#pragma once

#include <chrono>

// When pointer motion may ask the browser again. A person sees the button
// move a few times a second at most, while motion events come a hundred
// times a second and a hit test ends in a few milliseconds: motion asks at
// once only when the last hit test began at least `gap` ago, and otherwise
// once the gap is up, with the pointer where it is by then, so the last
// position of a pointer that stops is always asked about. Motion during a
// hit test asks for one more after it. Pure: the caller gives the time and
// keeps the timer.
class HoverPace
{
public:
    using Clock = std::chrono::steady_clock;

    explicit HoverPace(Clock::duration gap) : gap(gap) { }

    struct Step
    {
        enum Kind
        {
            none,
            askNow,
            askLater
        } kind = none;
        Clock::duration wait{}; // for askLater: from now
        bool operator==(const Step &) const = default;
    };

    // The pointer moved; busy: a hit test is queued or running.
    Step moved(Clock::time_point now, bool busy);
    // A hit test began (whatever asked for it).
    void started(Clock::time_point now);
    // The hit test ended.
    Step finished(Clock::time_point now);
    // The wait that askLater asked for is over; the caller asks now.
    void fired() { waiting = false; }
    // A paced ask is waiting for its time, or for the running hit test.
    bool due() const { return waiting || pending; }
    void reset();

private:
    Step next(Clock::time_point now);

    Clock::duration gap;
    bool startedOnce = false;
    Clock::time_point lastStart{};
    bool waiting = false;
    bool pending = false;
};

#pragma once

#include <algorithm>

#include <QList>

#include "platform/Clock.h"

// A clock that shows what the test sets. Its timers fire only when advance() passes their time,
// in the order of their times; setting now alone fires none.
class ManualClock : public Clock
{
public:
    double seconds() const override { return now; }
    double now = 0;

    // Moves the clock on by seconds, firing each timer it passes at its own time.
    void advance(double seconds)
    {
        const double until = now + seconds;
        while (ClockTimer *next = earliest()) {
            if (next->due() > until)
                break;
            now = std::max(now, next->due());
            m_scheduled.removeOne(next);
            fire(*next);
        }
        now = until;
    }
    // Moves the clock to the earliest timer's time and fires it; false when none is active.
    bool advanceToNext()
    {
        ClockTimer *next = earliest();
        if (!next)
            return false;
        advance(std::max(next->due() - now, 0.0));
        return true;
    }
    // The earliest active timer's time; -1 when none.
    double nextDue() const
    {
        const ClockTimer *next = earliest();
        return next ? next->due() : -1;
    }

protected:
    void schedule(ClockTimer &timer, double) override
    {
        m_scheduled.removeOne(&timer);
        m_scheduled.append(&timer);
    }
    void unschedule(ClockTimer &timer) override { m_scheduled.removeOne(&timer); }

private:
    ClockTimer *earliest() const
    {
        ClockTimer *best = nullptr;
        for (ClockTimer *t : m_scheduled) {
            if (!best || t->due() < best->due())
                best = t;
        }
        return best;
    }
    QList<ClockTimer *> m_scheduled;
};

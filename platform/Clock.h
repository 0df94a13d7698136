#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QTimer>

class ClockTimer;

// Seconds on a monotonic clock, so that midnight or a clock change cannot turn a rate negative,
// and the timers that run on it: a test's clock moves both by hand.
class Clock
{
public:
    Clock() { m_timer.start(); }
    virtual ~Clock() = default;
    virtual double seconds() const { return double(m_timer.nsecsElapsed()) / 1e9; }

protected:
    friend class ClockTimer;
    // timer is to fire once, after seconds from now, in place of any earlier schedule of it.
    virtual void schedule(ClockTimer &timer, double after);
    virtual void unschedule(ClockTimer &timer);
    static void fire(ClockTimer &timer);

private:
    QElapsedTimer m_timer;
};

// A one-shot timer on a Clock. It fires on the thread's event loop (a test's clock fires it
// when moved past its time), never after stop(), a new start() or its end.
class ClockTimer
{
public:
    ClockTimer(Clock &clock, std::function<void()> onTimeout);
    ~ClockTimer();
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;

    void start(double seconds);
    void stop();
    bool isActive() const { return m_active; }
    // The clock's time at which it fires; meaningful while active.
    double due() const { return m_due; }

private:
    friend class Clock;
    Clock &m_clock;
    std::function<void()> m_onTimeout;
    QTimer m_timer;  // the system clock's way of waiting
    bool m_active = false;
    double m_due = 0;
};

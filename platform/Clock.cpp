/*
 * Runs one-shot timers through two virtual hooks: start() and stop() keep the active flag and
 * leave the waiting to schedule() and unschedule(), and fire() brings the callback.
 */
#include "platform/Clock.h"

#include <cmath>

void Clock::schedule(ClockTimer &timer, double after)
{
    // Rounded up, so that a short wait does not become none: 0.0004 s gives 1 ms, a negative delay
    // 0.
    timer.m_timer.start(int(std::ceil(std::max(after, 0.0) * 1000)));
}

void Clock::unschedule(ClockTimer &timer)
{
    timer.m_timer.stop();
}

void Clock::fire(ClockTimer &timer)
{
    if (!timer.m_active)
        return;
    // Cleared before the call, so that a callback may start the timer again.
    timer.m_active = false;
    timer.m_onTimeout();
}

ClockTimer::ClockTimer(Clock &clock, std::function<void()> onTimeout)
    : m_clock(clock)
    , m_onTimeout(std::move(onTimeout))
{
    m_timer.setSingleShot(true);
    // Precise: a stall is told within a second of its limit.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Clock::fire(*this); });
}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start(double seconds)
{
    m_active = true;
    m_due = m_clock.seconds() + seconds;
    m_clock.schedule(*this, seconds);
}

void ClockTimer::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_clock.unschedule(*this);
}

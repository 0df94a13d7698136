#pragma once

#include <QElapsedTimer>

// Seconds on a monotonic clock, so that midnight or a clock change cannot turn a rate negative.
class Clock
{
public:
    Clock() { m_timer.start(); }
    virtual ~Clock() = default;
    virtual double seconds() const { return double(m_timer.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer m_timer;
};

#pragma once

#include <deque>
#include <optional>

#include <QtGlobal>

// The rate at which bytes arrived over the last few seconds: a stall shows as a falling rate,
// and as 0 once a whole window passed without a byte.
class RateMeter
{
public:
    static constexpr double Window = 3;      // seconds
    static constexpr double Resolution = 0.1;  // arrivals this close together count as one

    // Measuring starts again at clock time now (a new connection's request went out).
    void restart(double now);
    void add(qint64 bytes, double now);
    // Bytes per second over the window, or since the restart where that is shorter. Absent
    // when no time has passed since the restart.
    std::optional<double> bytesPerSecond(double now) const;

private:
    struct Sample
    {
        double at;
        qint64 bytes;
    };
    double m_start = 0;
    std::deque<Sample> m_samples;
};

/*
 * Sums recent arrivals, queued in order of time, and divides them by the time they cover; callers
 * must pass clock times that never go back.
 */
#include "transfer/RateMeter.h"

#include <algorithm>

void RateMeter::restart(double now)
{
    m_start = now;
    m_samples.clear();
}

void RateMeter::add(qint64 bytes, double now)
{
    if (bytes <= 0)
        return;
    // A merged sample keeps the time of its first arrival, so a steady trickle still opens a new
    // one after 0.1 s.
    if (!m_samples.empty() && now - m_samples.back().at < Resolution)
        m_samples.back().bytes += bytes;
    else
        m_samples.push_back({now, bytes});
    while (!m_samples.empty() && m_samples.front().at <= now - Window)
        m_samples.pop_front();
}

std::optional<double> RateMeter::bytesPerSecond(double now) const
{
    // One second after a restart, 500 bytes give 500 per second, not 500 / 3.
    const double span = std::min(Window, now - m_start);
    if (span <= 0)
        return std::nullopt;
    qint64 bytes = 0;
    for (const Sample &s : m_samples) {
        if (s.at > now - Window && s.at <= now)
            bytes += s.bytes;
    }
    return double(bytes) / span;
}

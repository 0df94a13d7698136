#include "transfer/ConnectionGrowth.h"

#include <algorithm>
#include <utility>

ConnectionGrowth::ConnectionGrowth(const Limits &limits)
    : m_limits(limits)
    , m_ceiling(std::max(1, limits.maximum))
{
}

ConnectionGrowth::ConnectionGrowth()
    : ConnectionGrowth(Limits())
{
}

void ConnectionGrowth::measured(double now, qint64 storedTotal)
{
    if (m_firstSample < 0)
        m_firstSample = now;
    // A server that sends a burst a second and nothing between is measured over several bursts.
    if (m_samples.empty() || storedTotal > m_samples.back().second) {
        if (m_lastGrowth >= 0)
            m_longestPause = std::max(m_longestPause, now - m_lastGrowth);
        m_lastGrowth = now;
    }
    m_samples.emplace_back(now, storedTotal);
    // Two windows are kept: the one before the last addition is judged against the one after it.
    while (m_samples.size() > 2 && m_samples[1].first < now - 3 * window(false))
        m_samples.pop_front();
}

double ConnectionGrowth::window(bool first) const
{
    constexpr double Longest = 6;
    return std::min(Longest, std::max(first ? m_limits.firstWindow : m_limits.window, 2 * m_longestPause));
}

double ConnectionGrowth::rate(double from, double to) const
{
    if (m_samples.empty() || m_samples.front().first > from + 1e-9 || to - from <= 0)
        return -1;
    // The last sample at or before each end.
    auto at = [this](double t) {
        qint64 bytes = m_samples.front().second;
        for (const auto &[when, stored] : m_samples) {
            if (when > t + 1e-9)
                break;
            bytes = stored;
        }
        return bytes;
    };
    return double(at(to) - at(from)) / (to - from);
}

bool ConnectionGrowth::worthAnother(double now, int open, qint64 rest)
{
    if (m_stopped)
        return false;
    if (m_batchTo > open) {
        if (open < m_ceiling && now >= m_noneBefore && rest >= m_limits.smallestRest)
            return true;
        m_batchTo = 0;
        return false;
    }
    m_batchTo = 0;
    // Each addition gets a whole window to show what it does before the next is weighed.
    const double window = this->window(m_lastAdded < 0);
    const double settled = std::max(m_firstSample, m_lastAdded);
    if (settled < 0 || now - settled < window)
        return false;
    const double current = rate(now - window, now);
    if (m_rateBeforeLast > 0) {
        const double gain = current / m_rateBeforeLast - 1;
        const int added = std::max(m_addedSinceJudged, 1);
        if (gain < m_limits.clearGain * added) {
            // The last one did not help: the server does not shape each stream, or the line is
            // full. It goes again, and no other follows.
            m_stopped = true;
            m_superfluous = true;
            return false;
        }
        if (gain >= m_limits.shapedGain * added)
            m_batchTo = m_limits.maximum;
        m_rateBeforeLast = -1;
        m_addedSinceJudged = 0;
    }
    if (open >= m_ceiling || now < m_noneBefore || rest < m_limits.smallestRest || current <= 0)
        return false;
    return double(rest) / current > m_limits.smallestRestSeconds;
}

bool ConnectionGrowth::takeSuperfluous()
{
    return std::exchange(m_superfluous, false);
}

void ConnectionGrowth::added(double now)
{
    // A batch is judged against the rate before its first.
    if (m_addedSinceJudged++ == 0) {
        // Over as long a time as the rate after it will be, where the samples reach.
        const double window = std::min(this->window(false), now - m_samples.front().first);
        m_rateBeforeLast = rate(now - window, now);
    }
    m_lastAdded = now;
}

void ConnectionGrowth::refused(double now, int open, double retryAfter)
{
    // A server that says when to come back may take another then; one that only refuses has
    // shown how many it allows.
    if (retryAfter > 0)
        m_noneBefore = std::max(m_noneBefore, now + retryAfter);
    else
        m_ceiling = std::clamp(open, 1, m_ceiling);
    // A connection that never carried anything is no addition to judge: the next is weighed a
    // whole window from now.
    m_addedSinceJudged = std::max(0, m_addedSinceJudged - 1);
    if (m_addedSinceJudged == 0)
        m_rateBeforeLast = -1;
    m_batchTo = 0;
    m_lastAdded = now;
}

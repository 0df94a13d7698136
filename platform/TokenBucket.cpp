#include "platform/TokenBucket.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double BurstSeconds = 0.1;
// A fast limit is read in pieces no larger than this, so that what the kernel holds for the
// socket never has to take a whole burst.
constexpr qint64 MaxWakeAmount = 512 * 1024;

}

TokenBucket::TokenBucket(Clock &clock)
    : m_clock(clock)
    , m_wakeTimer(clock, [this] { wakeReaders(); })
{
}

qint64 TokenBucket::burst() const
{
    return std::max<qint64>(1, qint64(double(m_rate) * BurstSeconds));
}

qint64 TokenBucket::wakeAmount() const
{
    return std::clamp<qint64>(burst() * 3 / 4, 1, MaxWakeAmount);
}

void TokenBucket::setRate(qint64 bytesPerSecond)
{
    bytesPerSecond = std::max<qint64>(bytesPerSecond, 0);
    if (bytesPerSecond == m_rate)
        return;
    refill();
    const bool wasLimited = limited();
    m_rate = bytesPerSecond;
    m_filledAt = m_clock.seconds();
    // A new limit starts with a burst's worth; a changed one keeps what it had, up to its burst.
    m_tokens = wasLimited ? std::min(m_tokens, double(burst())) : double(burst());
    if (m_waiting.empty())
        return;
    if (!limited() || allowance() > 0)
        m_wakeTimer.start(0);
    else
        scheduleWake();
}

void TokenBucket::refill()
{
    const double now = m_clock.seconds();
    if (limited() && now > m_filledAt)
        m_tokens = std::min(double(burst()), m_tokens + (now - m_filledAt) * double(m_rate));
    m_filledAt = std::max(m_filledAt, now);
}

qint64 TokenBucket::allowance()
{
    if (!limited())
        return Unlimited;
    refill();
    // A wake timed for the tokens to reach wakeAmount() finds them there, whatever the rounding.
    return m_tokens + 1e-3 >= double(wakeAmount()) ? std::max<qint64>(1, qint64(m_tokens)) : 0;
}

void TokenBucket::take(qint64 bytes)
{
    if (!limited() || bytes <= 0)
        return;
    refill();
    m_tokens = std::max(0.0, m_tokens - double(bytes));
}

void TokenBucket::waitForTokens(const void *reader, std::function<void()> wake)
{
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [reader](const auto &entry) { return entry.first == reader; });
    if (it != m_waiting.end())
        it->second = std::move(wake);
    else
        m_waiting.emplace_back(reader, std::move(wake));
    if (!m_wakeTimer.isActive())
        scheduleWake();
}

void TokenBucket::stopWaiting(const void *reader)
{
    std::erase_if(m_waiting, [reader](const auto &entry) { return entry.first == reader; });
    if (m_waiting.empty())
        m_wakeTimer.stop();
}

bool TokenBucket::isWaiting(const void *reader) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [reader](const auto &entry) { return entry.first == reader; });
}

void TokenBucket::scheduleWake()
{
    if (!limited()) {
        m_wakeTimer.start(0);
        return;
    }
    refill();
    const double missing = double(wakeAmount()) - m_tokens;
    m_wakeTimer.start(missing > 0 ? missing / double(m_rate) : 0);
}

void TokenBucket::wakeReaders()
{
    // One that finds the tokens taken by another waits again. A wake may end other readers,
    // which then are not woken.
    std::vector<const void *> order;
    order.reserve(m_waiting.size());
    for (const auto &entry : m_waiting)
        order.push_back(entry.first);
    // The first to be woken takes the most: each round begins one further along.
    if (order.size() > 1)
        std::rotate(order.begin(), order.begin() + qsizetype(m_rounds++ % order.size()), order.end());
    for (const void *reader : order) {
        const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                     [reader](const auto &entry) { return entry.first == reader; });
        if (it == m_waiting.end())
            continue;
        std::function<void()> wake = std::move(it->second);
        m_waiting.erase(it);
        wake();
    }
}

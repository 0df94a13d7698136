#pragma once

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <QtGlobal>

#include "platform/Clock.h"

// The pace at which a download's connections may read: tokens, one a byte, come in at the rate
// and gather up to a tenth of a second's worth; a reader takes one for each byte it reads. A
// reader that finds too few leaves its socket unread (the kernel's window then slows the server)
// and is woken on the clock once enough have gathered for a read worth waking for: nothing piles
// up in the program and nothing spins. Several readers may share one bucket; they are woken in
// turn. Without a rate everything passes.
class TokenBucket
{
public:
    static constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();

    explicit TokenBucket(Clock &clock);
    TokenBucket(const TokenBucket &) = delete;
    TokenBucket &operator=(const TokenBucket &) = delete;

    // Bytes per second; 0 for no limit. Takes effect at once: readers waiting are woken at the
    // new pace (without a limit, on the next turn of the event loop).
    void setRate(qint64 bytesPerSecond);
    qint64 rate() const { return m_rate; }
    bool limited() const { return m_rate > 0; }
    // The most tokens that gather: about 100 ms of the rate.
    qint64 burst() const;
    // The least a reader is woken for: three quarters of the burst, so that a timer up to 25 ms
    // late loses nothing. At half the burst the window woke half as often again for the same
    // exactness (at 1 MB/s 41 -> 28 wake-ups a second from the OK press, 0.100 -> 0.074 s CPU in 12 s).
    qint64 wakeAmount() const;

    // What a reader may read now: Unlimited without a limit; else the tokens gathered once they
    // reach wakeAmount(), and 0 before.
    qint64 allowance();
    // A reader read this many bytes.
    void take(qint64 bytes);
    // A reader that found no allowance: wake is called once there is one, or the rate changed.
    // Each reader waits once; asking again replaces its wake.
    void waitForTokens(const void *reader, std::function<void()> wake);
    void stopWaiting(const void *reader);
    bool isWaiting(const void *reader) const;

private:
    void refill();
    void scheduleWake();
    void wakeReaders();

    Clock &m_clock;
    qint64 m_rate = 0;
    double m_tokens = 0;
    double m_filledAt = 0;
    ClockTimer m_wakeTimer;
    unsigned m_rounds = 0;
    std::vector<std::pair<const void *, std::function<void()>>> m_waiting;
};

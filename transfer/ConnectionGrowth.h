#pragma once

#include <deque>

#include <QtGlobal>

// Whether one more connection is worth opening for a download: only while the rest is large
// enough to gain from it, and only while the last connection added raised the download's rate by
// a clear margin; one added that did not help goes again. On a server that does not shape each
// stream, one connection thus stays one; on one
// that refuses extra connections, the download uses no more than it was allowed.
class ConnectionGrowth
{
public:
    struct Limits
    {
        int maximum = 4;
        qint64 smallestRest = 4 * 1024 * 1024;  // bytes still missing
        double smallestRestSeconds = 2;  // at the rate measured
        double clearGain = 0.20;  // the rate after an addition over the rate before it
        // A gain this large for each one added shows a server that shapes each stream: the rest
        // up to the maximum are added one after the other without a window between them, and judged
        // together.
        double shapedGain = 0.60;
        double firstWindow = 2;  // seconds the first connection's rate is measured over, its start burst among them
        // Seconds each rate after an addition is measured over: long enough for a server that
        // sends in bursts a second apart to show its rate.
        double window = 2;
    };

    explicit ConnectionGrowth(const Limits &limits);
    ConnectionGrowth();

    // The download's stored bytes, over all its connections, at clock time now.
    void measured(double now, qint64 storedTotal);
    // open: the connections fetching now; rest: the bytes still missing. Asked again after an
    // addition, it may say yes again at once: the rest of a batch.
    bool worthAnother(double now, int open, qint64 rest);
    void added(double now);
    // True once after worthAnother() found that the last connection added did not raise the
    // rate: it is closed again, its rest left to the others.
    bool takeSuperfluous();
    // An extra connection was refused, reset or answered 429/503, and open are left: with a
    // Retry-After none is added before it passes; without one the download stays at open.
    void refused(double now, int open, double retryAfter = 0);

    int ceiling() const { return m_ceiling; }

private:
    // Seconds a rate is measured over: at least twice the longest pause between bytes seen.
    double window(bool first) const;
    // Bytes per second over [from, to], or a negative number where the samples do not reach.
    double rate(double from, double to) const;

    Limits m_limits;
    int m_ceiling;
    std::deque<std::pair<double, qint64>> m_samples;
    double m_firstSample = -1;
    double m_lastAdded = -1;
    double m_rateBeforeLast = -1;
    double m_noneBefore = 0;
    bool m_stopped = false;
    int m_addedSinceJudged = 0;
    double m_lastGrowth = -1;  // when the stored total last grew
    double m_longestPause = 0;
    int m_batchTo = 0;  // shaped streams: connections are added without a window between them up to this many
    bool m_superfluous = false;
};

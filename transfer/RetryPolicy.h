#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>

// When a download tries again by itself, and how long it waits first. It knows no connection
// and no clock: it is told what went wrong and what arrived, and says whether to try again and
// after how many seconds.
class RetryPolicy
{
public:
    // Why an attempt ended before the proven end of the file.
    enum class Reason {
        Cut,            // the connection closed or broke before the last byte
        Stalled,        // nothing arrived for StallSeconds
        Refused,        // the server's port refused the connection
        Unresolved,     // the host name did not resolve (for now)
        TimedOut,       // the connection could not be made in time
        ServerBusy,     // 429 or 503: the server asks to come back later
        ServerTrouble,  // 408, 500, 502, 504: the server or a gateway failed this time
        Final,          // anything else: the answer stands and is never asked again
    };

    static constexpr int MaxAttempts = 20;          // in a row without progress, the first included
    static constexpr double FirstWait = 1;          // seconds; doubled after each attempt
    static constexpr double MaxWait = 60;
    static constexpr double Jitter = 0.2;           // each wait is up to this share longer or shorter
    static constexpr double MaxRetryAfter = 600;    // what the server may ask for at most
    static constexpr qint64 ProgressBytes = 1024 * 1024;  // of one connection's body: progress
    static constexpr double ProgressSeconds = 10;         // of one connection's body: progress
    static constexpr double StallSeconds = 30;

    // What an HTTP status means for trying again.
    static Reason forStatus(int code);
    static bool retries(Reason reason) { return reason != Reason::Final; }
    // Retry-After as delta seconds or an HTTP date, in seconds from now; the date is measured
    // against the answer's own Date where it has one (the server's clock), else against now.
    // Absent when the value is neither.
    static std::optional<double> parseRetryAfter(const QByteArray &value, const QByteArray &dateField,
                                                 const QDateTime &now);

    // jitter draws a number in [-1, 1] for each wait; the default draws at random.
    explicit RetryPolicy(std::function<double()> jitter = {});

    // A new download: no attempt has failed yet.
    void reset();
    // A connection's body begins to arrive at clock time now.
    void bodyStarted(double now);
    // Body bytes arrived at clock time now: once a connection has brought ProgressBytes or has
    // been bringing them for ProgressSeconds, the failed attempts before it no longer count.
    void bodyArrived(qint64 bytes, double now);

    struct Decision
    {
        bool retry = false;
        int attempt = 0;  // the number of the next attempt (the first connection was 1)
        double wait = 0;  // seconds before it
    };
    // An attempt ended for reason; retryAfter is the wait the server asked for, if any.
    Decision attemptFailed(Reason reason, std::optional<double> retryAfter = std::nullopt);
    // Attempts that failed since the last progress.
    int failures() const { return m_failures; }

private:
    std::function<double()> m_jitter;
    int m_failures = 0;
    double m_bodyStart = -1;  // clock time of this connection's first body byte; -1: none yet
    qint64 m_bodyBytes = 0;
};

#pragma once

#include <functional>
#include <optional>

#include <QMetaObject>
#include <QString>

#include "platform/Clock.h"
#include "platform/NetworkReachability.h"
#include "transfer/RetryPolicy.h"

// The waits of one download between its attempts: whether an attempt that ended is tried again,
// when, and whether the network must come back first. It decides and keeps the wait's timer;
// the download changes its state and says so.
class RetryController
{
public:
    // Why the download waits, and until when.
    struct Retry
    {
        int attempt = 0;  // the number of the attempt to come; the download's first connection was 1
        RetryPolicy::Reason reason = RetryPolicy::Reason::Cut;
        int status = 0;   // the HTTP status that ended the last attempt; 0 for none
        QString why;      // what ended the last attempt, in words
        double due = 0;   // the clock's time of the next attempt, unless offline
        bool offline = false;  // the next attempt comes once the desktop says the network is back
    };

    // What the download does next.
    enum class Next {
        Nothing,         // the wait goes on as it is
        Fail,            // the attempt's failure is the download's
        WaitForNetwork,  // a wait that counts no attempt, until the network is back
        WaitUntilDue,    // a wait until retry().due
        TryNow,          // the next attempt connects now
    };

    // due: the wait's time has come. networkChanged: the desktop says the network went up or down;
    // both are delivered with context's thread and lifetime.
    RetryController(Clock &clock, QObject &context, std::function<void()> due,
                    std::function<void(bool online)> networkChanged);
    ~RetryController();
    RetryController(const RetryController &) = delete;
    RetryController &operator=(const RetryController &) = delete;

    // None: only the timer counts.
    void setReachability(NetworkReachability *reachability);
    // A new download, or the download stopped: no attempt has failed, none is to come.
    void reset();
    // The wait is over by the user's verb: no attempt comes by itself.
    void cancelWait();
    void bodyStarted(double now) { m_policy.bodyStarted(now); }
    void bodyArrived(qint64 bytes, double now) { m_policy.bodyArrived(bytes, now); }

    // An attempt ended before the proven end of the file: Fail, or a wait (retry() says why
    // and until when) where the reason allows it and a header of the download was accepted or a
    // busy server said when to come back.
    Next attemptEnded(RetryPolicy::Reason reason, int status, const QString &why,
                      std::optional<double> retryAfter, bool headerAccepted);
    // The wait's time came, or the network is back: TryNow, or WaitForNetwork while it is still down.
    Next waitOver();
    // While waiting, the network came back after a wait for it (TryNow) or went down during a
    // timed one (WaitForNetwork).
    Next networkChanged(bool online, bool waiting);

    const Retry &retry() const { return m_retry; }

private:
    bool offline() const;
    Next waitForNetwork();

    Clock &m_clock;
    QObject &m_context;
    std::function<void(bool)> m_networkChanged;
    RetryPolicy m_policy;
    NetworkReachability *m_reachability = nullptr;
    QMetaObject::Connection m_reachabilityChanges;
    Retry m_retry;
    ClockTimer m_timer;
};

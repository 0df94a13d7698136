#include "transfer/RetryController.h"

#include <QObject>

RetryController::RetryController(Clock &clock, QObject &context, std::function<void()> due,
                                 std::function<void(bool online)> networkChanged)
    : m_clock(clock)
    , m_context(context)
    , m_networkChanged(std::move(networkChanged))
    , m_timer(clock, std::move(due))
{
}

RetryController::~RetryController()
{
    QObject::disconnect(m_reachabilityChanges);
}

void RetryController::setReachability(NetworkReachability *reachability)
{
    QObject::disconnect(m_reachabilityChanges);
    m_reachability = reachability;
    if (reachability)
        m_reachabilityChanges = QObject::connect(reachability, &NetworkReachability::onlineChanged, &m_context,
                                                 [this](bool online) { m_networkChanged(online); });
}

void RetryController::reset()
{
    m_policy.reset();
    m_timer.stop();
}

void RetryController::cancelWait()
{
    m_timer.stop();
}

bool RetryController::offline() const
{
    return m_reachability && !m_reachability->online();
}

RetryController::Next RetryController::waitForNetwork()
{
    m_timer.stop();
    m_retry.offline = true;
    return Next::WaitForNetwork;
}

RetryController::Next RetryController::attemptEnded(RetryPolicy::Reason reason, int status, const QString &why,
                                                    std::optional<double> retryAfter, bool headerAccepted)
{
    // A download that never had a header accepted is reported at once: a mistyped host, a
    // wrong path, a server that is not there. A busy server that says when to come back is
    // there, and is waited for as after a header.
    const bool busyUntil = reason == RetryPolicy::Reason::ServerBusy && retryAfter.has_value();
    if ((!headerAccepted && !busyUntil) || !RetryPolicy::retries(reason))
        return Next::Fail;
    if (offline()) {
        // The attempt to come is numbered as if this one had counted; it does not.
        m_retry = Retry{m_policy.failures() + 2, reason, status, why, 0, true};
        return waitForNetwork();
    }
    const RetryPolicy::Decision decision = m_policy.attemptFailed(reason, retryAfter);
    if (!decision.retry)
        return Next::Fail;
    m_retry = Retry{decision.attempt, reason, status, why, m_clock.seconds() + decision.wait};
    m_timer.start(decision.wait);
    return Next::WaitUntilDue;
}

RetryController::Next RetryController::waitOver()
{
    return offline() ? waitForNetwork() : Next::TryNow;
}

RetryController::Next RetryController::networkChanged(bool online, bool waiting)
{
    if (!waiting)
        return Next::Nothing;
    if (online && m_retry.offline)
        return Next::TryNow;
    if (!online && !m_retry.offline)
        return waitForNetwork();
    return Next::Nothing;
}

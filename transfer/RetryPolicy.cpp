/*
 * Turns HTTP statuses, Retry-After values and arriving body bytes into a decision whether a
 * download tries again and after how many seconds. The state is a count of failures in a row plus
 * the start time and byte count of the current body. Each failed attempt raises the count, and
 * enough body progress sets it back to zero, so the backoff grows only while connections bring
 * little. No clock is read here: callers pass the time in.
 */
#include "transfer/RetryPolicy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// An HTTP date in any of the three forms a recipient must read (RFC 9110 §5.6.7).
std::optional<QDateTime> parseHttpDate(const QByteArray &value)
{
    // Folding runs of blanks matters for the second format below, whose one-digit days are padded
    // with an extra blank.
    const QString text = QString::fromLatin1(value).simplified();
    if (text.isEmpty())
        return std::nullopt;
    const QLocale c = QLocale::c();
    for (const char *format : {"ddd, dd MMM yyyy HH:mm:ss 'GMT'", "ddd MMM d HH:mm:ss yyyy"}) {
        QDateTime when = c.toDateTime(text, QString::fromLatin1(format));
        if (when.isValid()) {
            // The text was read as local time; this relabels the same digits as UTC without
            // shifting them.
            when.setTimeSpec(Qt::UTC);
            return when;
        }
    }
    // "Friday, 25-Dec-26 08:00:10 GMT": the weekday is left out of the reading, since a
    // two-digit year read as 19xx would not match it.
    static const QRegularExpression rfc850(QStringLiteral(
        "^[A-Za-z]+, (\\d\\d)-([A-Za-z]{3})-(\\d\\d) (\\d\\d:\\d\\d:\\d\\d) GMT$"));
    const QRegularExpressionMatch m = rfc850.match(text);
    if (m.hasMatch()) {
        // Two-digit years are of this century up to 69, of the last from 70 (RFC 9110 §5.6.7).
        const int yy = m.captured(3).toInt();
        // "25-Dec-26" becomes "25-Dec-2026", and a year of 94 becomes 1994.
        const QString full = m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-')
                             + QString::number(yy < 70 ? 2000 + yy : 1900 + yy) + QLatin1Char(' ')
                             + m.captured(4);
        QDateTime when = c.toDateTime(full, QStringLiteral("dd-MMM-yyyy HH:mm:ss"));
        if (when.isValid()) {
            when.setTimeSpec(Qt::UTC);
            return when;
        }
    }
    return std::nullopt;
}

}

RetryPolicy::Reason RetryPolicy::forStatus(int code)
{
    switch (code) {
    case 429:
    case 503:
        return Reason::ServerBusy;
    case 408:
    case 500:
    case 502:
    case 504:
        return Reason::ServerTrouble;
    default:
        return Reason::Final;
    }
}

std::optional<double> RetryPolicy::parseRetryAfter(const QByteArray &value, const QByteArray &dateField,
                                                   const QDateTime &now)
{
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Digits past what a wait can mean are as long a wait as any.
        bool ok = false;
        const qint64 seconds = trimmed.size() > 12 ? std::numeric_limits<qint64>::max() : trimmed.toLongLong(&ok);
        // ok stays false for more than 12 digits, so the largest value results; attemptFailed()
        // cuts it to MaxRetryAfter.
        return double(ok ? seconds : std::numeric_limits<qint64>::max());
    }
    const std::optional<QDateTime> when = parseHttpDate(trimmed);
    if (!when)
        return std::nullopt;
    const std::optional<QDateTime> serverNow = parseHttpDate(dateField);
    const QDateTime reference = serverNow ? *serverNow : now;
    // A date already past gives 0, not a negative wait.
    return std::max<double>(0, double(reference.secsTo(*when)));
}

RetryPolicy::RetryPolicy(std::function<double()> jitter)
    : m_jitter(std::move(jitter))
{
    if (!m_jitter)
        m_jitter = [] { return QRandomGenerator::global()->generateDouble() * 2 - 1; };
}

void RetryPolicy::reset()
{
    m_failures = 0;
    m_bodyStart = -1;
    m_bodyBytes = 0;
}

void RetryPolicy::bodyStarted(double now)
{
    m_bodyStart = now;
    m_bodyBytes = 0;
}

void RetryPolicy::bodyArrived(qint64 bytes, double now)
{
    if (bytes <= 0)
        return;
    // attemptFailed() leaves the start at -1, so a body nobody announced through bodyStarted() is
    // timed from its first bytes.
    if (m_bodyStart < 0)
        bodyStarted(now);
    m_bodyBytes += bytes;
    if (m_bodyBytes >= ProgressBytes || now - m_bodyStart >= ProgressSeconds)
        m_failures = 0;
}

RetryPolicy::Decision RetryPolicy::attemptFailed(Reason reason, std::optional<double> retryAfter)
{
    m_bodyStart = -1;
    m_bodyBytes = 0;
    ++m_failures;
    Decision decision;
    decision.attempt = m_failures + 1;
    // The 20th failure in a row ends the retries, with attempt already set to 21 but retry false.
    if (!retries(reason) || m_failures >= MaxAttempts)
        return decision;
    decision.retry = true;
    // A requested 0 becomes 1 second and 3600 becomes 600; no jitter is applied.
    if (reason == Reason::ServerBusy && retryAfter) {
        // The server's own wait is kept as asked, no shorter than the backoff's first step.
        decision.wait = std::clamp(*retryAfter, FirstWait, MaxRetryAfter);
        return decision;
    }
    const double base = std::min(FirstWait * std::pow(2.0, m_failures - 1), MaxWait);
    const double jitter = std::clamp(m_jitter(), -1.0, 1.0);
    // The third failure has a base of 4 seconds, so a draw of 0.5 gives 4.4. At the 60 second cap
    // jitter can only shorten the wait, down to 48.
    decision.wait = std::min(base * (1 + Jitter * jitter), MaxWait);
    return decision;
}

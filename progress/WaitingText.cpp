#include "progress/WaitingText.h"

#include <cmath>

#include <QCoreApplication>

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(WaitingText)
};

// What ended the attempt and when the next one comes, each text whole so that a translation
// can order and inflect it as its language needs. Numbers in reading order: the reason's own
// number (a status, the silent seconds) where it has one, then the wait, then the attempt.
struct Phrasing
{
    QString now;
    QString seconds;
    QString minutes;
    int number = -1;  // the reason's number; -1 for none
};

Phrasing phrasing(const Transfer::Retry &retry)
{
    using Reason = RetryPolicy::Reason;
    switch (retry.reason) {
    case Reason::Cut:
        return {Texts::tr("Connection lost: trying again now (attempt %1)"),
                Texts::tr("Connection lost: trying again in %1 s (attempt %2)"),
                Texts::tr("Connection lost: trying again in %1 min (attempt %2)")};
    case Reason::Stalled:
        return {Texts::tr("No data for %1 s: trying again now (attempt %2)"),
                Texts::tr("No data for %1 s: trying again in %2 s (attempt %3)"),
                Texts::tr("No data for %1 s: trying again in %2 min (attempt %3)"), int(RetryPolicy::StallSeconds)};
    case Reason::Refused:
        return {Texts::tr("Connection refused: trying again now (attempt %1)"),
                Texts::tr("Connection refused: trying again in %1 s (attempt %2)"),
                Texts::tr("Connection refused: trying again in %1 min (attempt %2)")};
    case Reason::Unresolved:
        return {Texts::tr("Server not found: trying again now (attempt %1)"),
                Texts::tr("Server not found: trying again in %1 s (attempt %2)"),
                Texts::tr("Server not found: trying again in %1 min (attempt %2)")};
    case Reason::TimedOut:
        return {Texts::tr("Connection timed out: trying again now (attempt %1)"),
                Texts::tr("Connection timed out: trying again in %1 s (attempt %2)"),
                Texts::tr("Connection timed out: trying again in %1 min (attempt %2)")};
    case Reason::ServerBusy:
        //: %1 is the HTTP status
        return {Texts::tr("Server busy (%1): trying again now (attempt %2)"),
                Texts::tr("Server busy (%1): trying again in %2 s (attempt %3)"),
                Texts::tr("Server busy (%1): trying again in %2 min (attempt %3)"), retry.status};
    case Reason::ServerTrouble:
        //: %1 is the HTTP status
        return {Texts::tr("Server error (%1): trying again now (attempt %2)"),
                Texts::tr("Server error (%1): trying again in %2 s (attempt %3)"),
                Texts::tr("Server error (%1): trying again in %2 min (attempt %3)"), retry.status};
    case Reason::Final: break;
    }
    return {Texts::tr("Download interrupted: trying again now (attempt %1)"),
            Texts::tr("Download interrupted: trying again in %1 s (attempt %2)"),
            Texts::tr("Download interrupted: trying again in %1 min (attempt %2)")};
}

}

QString WaitingText(const Transfer::Retry &retry, double now)
{
    if (retry.offline)
        return Texts::tr("Offline: trying again when the network is back (attempt %1)").arg(retry.attempt);
    // Whole milliseconds first: a wait of 30 s read back from clock times is 30.000000000000004.
    const double left = std::round((retry.due - now) * 1000) / 1000;
    const qint64 seconds = std::max<qint64>(0, qint64(std::ceil(left)));
    const Phrasing phrased = phrasing(retry);
    QString text = seconds == 0 ? phrased.now : seconds < 120 ? phrased.seconds : phrased.minutes;
    if (phrased.number >= 0)
        text = text.arg(phrased.number);
    if (seconds > 0)
        text = text.arg(seconds < 120 ? seconds : (seconds + 59) / 60);
    return text.arg(retry.attempt);
}

QStringList WidestWaitingTexts()
{
    using Reason = RetryPolicy::Reason;
    QStringList texts;
    for (Reason reason : {Reason::Cut, Reason::Stalled, Reason::Refused, Reason::Unresolved, Reason::TimedOut,
                          Reason::ServerBusy, Reason::ServerTrouble, Reason::Final}) {
        for (double due : {0.0, 119.0, 600.0})
            texts << WaitingText(Transfer::Retry{99, reason, 503, QString(), due}, 0);
    }
    texts << WaitingText(Transfer::Retry{99, Reason::Cut, 0, QString(), 0, true}, 0);
    return texts;
}

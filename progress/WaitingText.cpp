#include "progress/WaitingText.h"

#include <cmath>

#include <QCoreApplication>

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(WaitingText)
};

QString reasonText(const Transfer::Retry &retry)
{
    using Reason = RetryPolicy::Reason;
    switch (retry.reason) {
    case Reason::Cut: return Texts::tr("Connection lost");
    case Reason::Stalled: return Texts::tr("No data for %1 s").arg(RetryPolicy::StallSeconds);
    case Reason::Refused: return Texts::tr("Connection refused");
    case Reason::Unresolved: return Texts::tr("Server not found");
    case Reason::TimedOut: return Texts::tr("Connection timed out");
    case Reason::ServerBusy: return Texts::tr("Server busy (%1)").arg(retry.status);
    case Reason::ServerTrouble: return Texts::tr("Server error (%1)").arg(retry.status);
    case Reason::Final: break;
    }
    return Texts::tr("Download interrupted");
}

}

QString WaitingText(const Transfer::Retry &retry, double now)
{
    if (retry.offline)
        return Texts::tr("Offline: trying again when the network is back (attempt %1)").arg(retry.attempt);
    // Whole milliseconds first: a wait of 30 s read back from clock times is 30.000000000000004.
    const double left = std::round((retry.due - now) * 1000) / 1000;
    const qint64 seconds = std::max<qint64>(0, qint64(std::ceil(left)));
    QString when;
    if (seconds == 0)
        when = Texts::tr("trying again now (attempt %1)").arg(retry.attempt);
    else if (seconds < 120)
        when = Texts::tr("trying again in %1 s (attempt %2)").arg(seconds).arg(retry.attempt);
    else
        when = Texts::tr("trying again in %1 min (attempt %2)").arg((seconds + 59) / 60).arg(retry.attempt);
    return Texts::tr("%1: %2", "reason: when").arg(reasonText(retry), when);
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

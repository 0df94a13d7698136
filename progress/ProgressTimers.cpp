#include "progress/ProgressTimers.h"

#include <cmath>

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>

#include "progress/DrawProgress.h"
#include "progress/PictureBox.h"
#include "progress/SizeTexts.h"
#include "transfer/Transfer.h"

namespace {

QString speedText(double speed)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(speed, 'g', 7);
}

}

ProgressTimers::ProgressTimers(Transfer &transfer, const ProgressDisplay &display,
                               std::function<void()> reset, QObject *parent)
    : QObject(parent)
    , m_transfer(transfer)
    , m_display(display)
    , m_reset(std::move(reset))
{
    tmrUpdateProgress.setInterval(1);
    tmrTimeLeft.setInterval(1000);
    connect(&tmrUpdateProgress, &QTimer::timeout, this, &ProgressTimers::tmrUpdateProgress_Timer);
    connect(&tmrTimeLeft, &QTimer::timeout, this, &ProgressTimers::tmrTimeLeft_Timer);
}

ProgressTimers::Phase ProgressTimers::phase() const
{
    const TransferCounters &c = m_transfer.Counters;
    if (c.ReceivedPos <= 0)
        return Phase::None;
    if (c.SizeKnown)
        return Phase::Known;
    // A body without a Content-Length: its size is known once the server closes.
    return c.HeaderText.isEmpty() ? Phase::None : Phase::Unknown;
}

void ProgressTimers::wake()
{
    if (phase() == Phase::None)
        return;
    m_shownPos = -1;
    if (!tmrUpdateProgress.isActive())
        tmrUpdateProgress.start();
    if (!tmrTimeLeft.isActive())
        tmrTimeLeft.start();
}

void ProgressTimers::tmrUpdateProgress_Timer()
{
    const Phase p = phase();
    TransferCounters &c = m_transfer.Counters;
    // Nothing new since the last tick shows nothing new: sleep until the next chunk wakes us.
    if (p == Phase::None || c.ReceivedPos == m_shownPos) {
        tmrUpdateProgress.stop();
        m_shownPos = -1;
        return;
    }
    m_shownPos = c.ReceivedPos;
    const qint64 stored = m_transfer.stored();
    m_display.lblRecieve->setText(PROBas::FormatSize(stored));
    if (p == Phase::Unknown) {
        m_display.lblSize->setText(tr("Unknown"));
        return;
    }
    m_display.lblSize->setText(PROBas::FormatSize(c.TotalSize));
    if (c.TotalSize > 0)
        c.Percent = int(std::round(double(stored) / double(c.TotalSize) * 100.0));
    else
        c.Percent = 100;
    if (c.Percent != m_paintedPercent) {
        m_paintedPercent = c.Percent;
        PROBas::DrawProgress(*m_display.Picture1, c.Percent);
    }
    // The last byte stored ends the transfer now rather than at the next second.
    if (stored >= c.TotalSize)
        complete();
}

void ProgressTimers::tmrTimeLeft_Timer()
{
    const Phase p = phase();
    if (p == Phase::None) {
        tmrTimeLeft.stop();
        return;
    }
    TransferCounters &c = m_transfer.Counters;
    ummmmm::DownloadTarget &t = m_transfer.Target;
    const qint64 stored = m_transfer.stored();
    if (p == Phase::Known && stored >= c.TotalSize) {
        complete();
        return;
    }
    if (++t.ElapsedSeconds >= 60) {
        t.ElapsedSeconds = 0;
        ++t.ElapsedMinutes;
    }
    if (t.ElapsedMinutes >= 60) {
        t.ElapsedMinutes = 0;
        ++t.ElapsedHours;
    }
    m_display.Command1->setEnabled(true);
    m_display.cmdRun->setEnabled(false);
    m_display.lblElapsed->setText(FormatElapsed(t.ElapsedHours, t.ElapsedMinutes, t.ElapsedSeconds));
    // Speed counts thousands of bytes per second.
    if (p == Phase::Unknown || c.Speed <= 0)
        m_display.lblRemaining->setText(QStringLiteral("--:--:--"));
    else
        m_display.lblRemaining->setText(
            ConvertTime(qint64(std::floor(double(c.TotalSize - stored) / (c.Speed * 1000.0)))));
    m_display.lblSpeed->setText(speedText(c.Speed));
}

void ProgressTimers::complete()
{
    const ummmmm::DownloadTarget &t = m_transfer.Target;
    m_display.lblSpeed->setText(QStringLiteral("0"));
    m_transfer.CloseSocket();
    m_display.lblElapsed->setText(FormatElapsed(t.ElapsedHours, t.ElapsedMinutes, t.ElapsedSeconds));
    m_display.Command1->setEnabled(false);
    m_display.cmdRun->setEnabled(true);
    m_display.Picture1->hide();
    m_display.lblStatus->show();
    m_display.lblStatus->setText(tr("Download Completed"));
    m_reset();
    tmrUpdateProgress.stop();
    tmrTimeLeft.stop();
    m_shownPos = -1;
}

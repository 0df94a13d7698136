#include "progress/ProgressTimers.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include "progress/SizeTexts.h"
#include "transfer/Transfer.h"

namespace {

// Speed counts thousands of bytes per second: kilobytes as the SI writes them.
QString speedText(double speed)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return ProgressTimers::tr("%1 kB/s").arg(locale.toString(speed, 'g', 7));
}

}

ProgressTimers::ProgressTimers(const Transfer &transfer, QObject *parent)
    : QObject(parent)
    , m_transfer(transfer)
{
    // Not every millisecond as once laid out: no screen shows that, and each tick cost a wake-up.
    tmrUpdateProgress.setSingleShot(true);
    tmrUpdateProgress.setTimerType(Qt::PreciseTimer);
    tmrTimeLeft.setInterval(1000);
    connect(&tmrUpdateProgress, &QTimer::timeout, this, &ProgressTimers::tmrUpdateProgress_Timer);
    connect(&tmrTimeLeft, &QTimer::timeout, this, &ProgressTimers::tmrTimeLeft_Timer);
}

ProgressTimers::Phase ProgressTimers::phase() const
{
    switch (m_transfer.state()) {
    case Transfer::State::Connecting:
    case Transfer::State::Receiving:
    case Transfer::State::Waiting:
    case Transfer::State::Paused:
        break;
    default:
        return Phase::None;
    }
    const TransferCounters &c = m_transfer.counters();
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
    // At most one showing a frame: the first news after one waits for the frame's end, later news
    // until then joins it, and what arrives after it is shown at the next. News after a quiet
    // spell waits a whole frame too: a server's burst arrives in several pieces within a few
    // milliseconds, and showing the first at once painted every burst twice.
    if (!tmrUpdateProgress.isActive()) {
        const int frame = frameMs();
        const qint64 since = m_sinceShown.isValid() ? m_sinceShown.elapsed() : frame;
        tmrUpdateProgress.start(int(since >= frame ? frame : frame - since));
    }
    if (!tmrTimeLeft.isActive())
        tmrTimeLeft.start();
}

void ProgressTimers::tmrUpdateProgress_Timer()
{
    const Phase p = phase();
    // Nothing new since the last tick shows nothing new: sleep until the next chunk wakes us.
    if (p == Phase::None || m_transfer.bytesStored() + 1 == m_shownPos) {
        tmrUpdateProgress.stop();
        m_shownPos = -1;
        return;
    }
    tmrUpdateProgress.stop();
    m_shownPos = m_transfer.bytesStored() + 1;
    m_sinceShown.start();
    showSizes(p);
}

int ProgressTimers::frameMs()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal hertz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    return std::max(1, int(1000 / hertz));
}

void ProgressTimers::showSizes(Phase phase)
{
    const TransferCounters &c = m_transfer.counters();
    const qint64 stored = m_transfer.bytesStored();
    m_texts.received = PROBas::FormatSize(stored);
    if (phase == Phase::Unknown) {
        m_texts.size = tr("Unknown");
        emit textsChanged();
        return;
    }
    m_texts.size = PROBas::FormatSize(c.TotalSize);
    emit textsChanged();
    setPercent(c.TotalSize > 0 ? int(std::round(double(stored) / double(c.TotalSize) * 100.0)) : 100);
}

void ProgressTimers::setPercent(int percent)
{
    m_percent = percent;
    if (percent != m_paintedPercent) {
        m_paintedPercent = percent;
        emit percentChanged(percent);
    }
}

void ProgressTimers::tmrTimeLeft_Timer()
{
    const Phase p = phase();
    if (p == Phase::None) {
        tmrTimeLeft.stop();
        return;
    }
    const TransferCounters &c = m_transfer.counters();
    const qint64 stored = m_transfer.bytesStored();
    if (++m_clock.ElapsedSeconds >= 60) {
        m_clock.ElapsedSeconds = 0;
        ++m_clock.ElapsedMinutes;
    }
    if (m_clock.ElapsedMinutes >= 60) {
        m_clock.ElapsedMinutes = 0;
        ++m_clock.ElapsedHours;
    }
    emit running();
    m_texts.elapsed = FormatElapsed(m_clock.ElapsedHours, m_clock.ElapsedMinutes, m_clock.ElapsedSeconds);
    // Speed counts thousands of bytes per second, over the last few seconds: while nothing
    // arrives it falls to 0, and no time remaining is made up from an old figure.
    const double speed = m_transfer.currentSpeed();
    if (p == Phase::Unknown || speed <= 0)
        m_texts.remaining = QStringLiteral("--:--:--");
    else
        m_texts.remaining = ConvertTime(qint64(std::floor(double(c.TotalSize - stored) / (speed * 1000.0))));
    m_texts.speed = speedText(speed);
    emit textsChanged();
}

QList<ProgressTexts> ProgressTimers::widestTexts()
{
    // Files up to a terabyte, 100 MB/s, and a thousand hours to go or gone.
    const QString size = PROBas::FormatSize(qint64(1023.99 * 1024 * 1024 * 1024));
    const QString clock = ConvertTime(999 * 3600 + 59 * 60 + 59);
    return {
        {size, size, speedText(99999.99), clock, FormatElapsed(999, 59, 59)},
        {tr("Unknown"), PROBas::FormatSize(1023), speedText(0), QStringLiteral("--:--:--"), FormatElapsed(0, 0, 0)},
        {PROBas::FormatSize(1023999), PROBas::FormatSize(1024000), speedText(8888.88), clock, clock},
    };
}

void ProgressTimers::showAnswer()
{
    showFigures(m_transfer.currentSpeed());
}

void ProgressTimers::showFailed()
{
    tmrUpdateProgress.stop();
    tmrTimeLeft.stop();
    showFigures(0);
}

void ProgressTimers::showFigures(double speed)
{
    const TransferCounters &c = m_transfer.counters();
    m_shownPos = -1;
    if (!c.HeaderText.isEmpty() && c.ReceivedPos > 0) {
        showSizes(c.SizeKnown ? Phase::Known : Phase::Unknown);
    } else {
        // No answer taken: what is known of the file, and nothing more.
        m_texts.size = c.SizeKnown ? PROBas::FormatSize(c.TotalSize) : QString();
        m_texts.received = PROBas::FormatSize(std::max<qint64>(0, m_transfer.bytesStored()));
    }
    m_texts.speed = speedText(speed);
    m_texts.remaining = QStringLiteral("--:--:--");
    m_texts.elapsed = FormatElapsed(m_clock.ElapsedHours, m_clock.ElapsedMinutes, m_clock.ElapsedSeconds);
    emit textsChanged();
}

void ProgressTimers::restartClock()
{
    m_clock = ElapsedClock();
}

void ProgressTimers::finish()
{
    tmrUpdateProgress.stop();
    tmrTimeLeft.stop();
    m_shownPos = -1;
    if (m_transfer.counters().SizeKnown)
        showSizes(Phase::Known);
    m_texts.speed = speedText(0);
    m_texts.remaining = ConvertTime(0);
    m_texts.elapsed = FormatElapsed(m_clock.ElapsedHours, m_clock.ElapsedMinutes, m_clock.ElapsedSeconds);
    emit textsChanged();
}

void ProgressTimers::reset()
{
    m_percent = 0;
    m_paintedPercent = 0;
    // Painted also when it shows 0 already: the bar is drawn afresh.
    emit percentChanged(0);
}

#pragma once

#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class Transfer;

// What the window shows of a download in its statistics labels.
struct ProgressTexts
{
    QString size;       // lblSize
    QString received;   // lblRecieve
    QString speed;      // lblSpeed
    QString remaining;  // lblRemaining
    QString elapsed;    // lblElapsed
};

// The elapsed clock, which only the one-second tick advances.
struct ElapsedClock
{
    int ElapsedSeconds = 0;
    int ElapsedMinutes = 0;
    int ElapsedHours = 0;
};

// The one object the window's progress display comes from: the frame tick, which the transfer's
// news wakes at most once a display frame, makes the size texts and the percent; the one-second
// tick runs the elapsed clock and makes the time remaining and the speed. It reads the transfer
// and writes no widget; the window shows what it says. Both ticks sleep while there is nothing to
// show, so an idle program does not wake up.
class ProgressTimers : public QObject
{
    Q_OBJECT
public:
    explicit ProgressTimers(const Transfer &transfer, QObject *parent = nullptr);

    QTimer tmrUpdateProgress;
    QTimer tmrTimeLeft;

    void tmrUpdateProgress_Timer();
    void tmrTimeLeft_Timer();

    // Something changed that the ticks show: wake them.
    void wake();

    const ProgressTexts &texts() const { return m_texts; }
    // The percentage the bar shows.
    int Percent() const { return m_percent; }
    const ElapsedClock &elapsed() const { return m_clock; }

    // The widest texts each label may show, in the language and the locale in use.
    static QList<ProgressTexts> widestTexts();

    // An answer's header arrived, one taken or one that ended the download: every label shows
    // its figures from now on, none of an earlier download's stays beside them.
    void showAnswer();
    // The download failed: its sizes as they stand, speed 0 and no time remaining. The ticks
    // sleep until the next download.
    void showFailed();
    // A new download's clock starts at 00:00:00.
    void restartClock();
    // The completed download's last figures: its sizes and percent, speed 0, nothing remaining
    // and the clock as it stands. The ticks sleep until the next download.
    void finish();
    // The bar back at 0 percent.
    void reset();

signals:
    void textsChanged();
    // The bar is to show this percentage; the one signal its painting follows.
    void percentChanged(int percent);
    // The one-second tick of a download that runs.
    void running();

private:
    enum class Phase { None, Known, Unknown };
    Phase phase() const;
    void showSizes(Phase phase);
    void setPercent(int percent);
    void showFigures(double speed);
    // The display's frame, which the sizes and the bar are shown at the pace of.
    static int frameMs();

    const Transfer &m_transfer;
    ProgressTexts m_texts;
    ElapsedClock m_clock;
    int m_percent = 0;
    int m_paintedPercent = -1;  // what percentChanged said last; -1 before the bar was painted
    qint64 m_shownPos = -1;
    QElapsedTimer m_sinceShown;  // since the sizes were last shown
};

#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

class QAbstractButton;
class QLabel;
class PictureBox;
class Transfer;

// The widgets of the main window that the progress timers write.
struct ProgressDisplay
{
    QLabel *lblSize = nullptr;
    QLabel *lblRecieve = nullptr;
    QLabel *lblSpeed = nullptr;
    QLabel *lblRemaining = nullptr;
    QLabel *lblElapsed = nullptr;
    QLabel *lblStatus = nullptr;
    PictureBox *Picture1 = nullptr;
    QAbstractButton *Command1 = nullptr;
    QAbstractButton *cmdRun = nullptr;
};

// The fast tick shows sizes and the bar; the one-second tick runs the elapsed clock, shows time
// remaining and speed, and completes the transfer. Both sleep while there is nothing to show,
// so an idle program does not wake up.
class ProgressTimers : public QObject
{
    Q_OBJECT
public:
    // reset is the main window's Reset.
    ProgressTimers(Transfer &transfer, const ProgressDisplay &display, std::function<void()> reset,
                   QObject *parent = nullptr);

    QTimer tmrUpdateProgress;
    QTimer tmrTimeLeft;

    void tmrUpdateProgress_Timer();
    void tmrTimeLeft_Timer();

    // Something changed that the ticks show: wake them.
    void wake();
    // Forgets the percentage painted last, so that the next tick paints again.
    void barRepainted(int percent) { m_paintedPercent = percent; }

private:
    enum class Phase { None, Known, Unknown };
    Phase phase() const;
    void complete();

    Transfer &m_transfer;
    ProgressDisplay m_display;
    std::function<void()> m_reset;
    qint64 m_shownPos = -1;
    int m_paintedPercent = -1;
};

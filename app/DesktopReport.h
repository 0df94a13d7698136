#pragma once

#include <QObject>

#include "app/DesktopNotifier.h"
#include "app/LauncherProgress.h"
#include "transfer/Transfer.h"

class Desktop;
class QWidget;

// What the desktop hears of the window's transfer: its progress on the launcher entry while it
// runs, and a notification when it completes or fails while the user is in another program.
// It observes the transfer's signals, never a widget.
class DesktopReport : public QObject
{
    Q_OBJECT
public:
    // window: the main window, whose being active (it or one of its dialogs) keeps notifications
    // back; desktop opens a file the way Run does.
    DesktopReport(const Transfer &transfer, QWidget &window, Desktop &desktop);

private:
    void onStateChanged(Transfer::State state);
    void onProgressed();
    void onFailed(const Transfer::Failure &failure);
    bool userIsHere() const;
    QString fileName() const;

    const Transfer &m_transfer;
    QWidget &m_window;
    DesktopNotifier m_notifier;
    LauncherProgress m_launcher;
};

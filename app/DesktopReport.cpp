#include "app/DesktopReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "app/Helpers.h"

DesktopReport::DesktopReport(const Transfer &transfer, QWidget &window, Desktop &desktop)
    : QObject(&window)
    , m_transfer(transfer)
    , m_window(window)
{
    connect(&transfer, &Transfer::stateChanged, this, &DesktopReport::onStateChanged);
    connect(&transfer, &Transfer::progressed, this, &DesktopReport::onProgressed);
    connect(&transfer, &Transfer::failed, this, &DesktopReport::onFailed);
    connect(&m_notifier, &DesktopNotifier::openRequested, this, [this, &desktop](const QString &path) {
        // As Run: only the file of the download that completed last, while nothing came after it
        // (a failure, a stop, another start).
        if (m_transfer.state() != Transfer::State::Completed || m_transfer.target().SavePath != path)
            return;
        // The desktop may answer after the window is gone.
        ummmmm::ShellOpen(desktop, &m_window, path, [report = QPointer<DesktopReport>(this), path] {
            if (report)
                report->m_notifier.notifyUnopened(path);
        });
    });
}

void DesktopReport::onStateChanged(Transfer::State state)
{
    switch (state) {
    case Transfer::State::Connecting:
    case Transfer::State::Receiving:
    case Transfer::State::Waiting:
    case Transfer::State::Paused:  // still under way: the entry keeps where it stands
        return;
    case Transfer::State::Completed:
        m_launcher.hide();
        if (!userIsHere())
            m_notifier.notifyCompleted(fileName(), m_transfer.target().SavePath);
        return;
    case Transfer::State::Idle:
    case Transfer::State::Failed:
        m_launcher.hide();
        return;
    }
}

void DesktopReport::onProgressed()
{
    const TransferCounters &counters = m_transfer.counters();
    if (counters.SizeKnown)
        m_launcher.show(m_transfer.bytesStored(), counters.TotalSize);
}

void DesktopReport::onFailed(const Transfer::Failure &failure)
{
    // The refusals of a choice in the save dialog and of Continue answer the user at once;
    // only a transfer that was under way fails behind the user's back.
    if (m_transfer.state() != Transfer::State::Failed || userIsHere())
        return;
    m_notifier.notifyFailed(fileName(), failure.reason);
}

bool DesktopReport::userIsHere() const
{
    // The window's dialogs are its children: the user at the save dialog is at the program.
    const QWidget *active = QApplication::activeWindow();
    return active && (active == &m_window || m_window.isAncestorOf(active));
}

QString DesktopReport::fileName() const
{
    return QFileInfo(m_transfer.target().SavePath).fileName();
}

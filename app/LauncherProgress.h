#pragma once

#include <QtGlobal>

// The download's progress on the launcher and task manager entry, through the
// com.canonical.Unity.LauncherEntry Update signal that docks and Plasma's task manager listen
// to. A signal goes out only when the whole percent changes; without a session bus nothing
// is sent. The bus is reached at the first update, not at start-up.
class LauncherProgress
{
public:
    // bytes of total; a total not above 0 shows nothing.
    void show(qint64 bytes, qint64 total);
    // The transfer ended, failed or stopped: the entry shows no progress.
    void hide();

private:
    void send(double progress, bool visible);

    int m_percent = -1;  // as sent last; -1 while the entry shows none
};

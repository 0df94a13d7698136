#pragma once

#include <QString>

namespace ummmmm {

// What the main window and the save dialogs share about the file being fetched.
struct DownloadTarget
{
    QString HostName;   // host part of the URL, port included ("h:8081")
    QString FullURL;    // the URL as typed, sent as the request target
    bool Resuming = false;  // the current connection continues an existing file
    QString SavePath;
    QString FileName;   // last path segment of the URL
    qint64 ResumeOffset = 0;  // length of the existing file when resuming was asked for
    int ElapsedSeconds = 0;
    int ElapsedMinutes = 0;
    int ElapsedHours = 0;
};

}

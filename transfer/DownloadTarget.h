#pragma once

#include <QString>

namespace ummmmm {

// Where the file being fetched comes from and where it goes.
struct DownloadTarget
{
    QString HostName;   // host part of the URL, port included ("h:8081")
    QString FullURL;    // the URL asked for (TypedUrl's reading, or a redirect's), sent as the request target
    bool Resuming = false;  // the current connection continues an existing file
    QString SavePath;
    QString FileName;   // last path segment of the URL
    qint64 ResumeOffset = 0;  // length of the existing file when resuming was asked for

    // Splits the URL into FullURL, HostName and FileName; an empty URL changes nothing.
    void StartUpdate(const QString &strURL);
};

}

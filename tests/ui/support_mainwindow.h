#pragma once

#include <QString>

class Main;

namespace MainWindowDriver {

// Types the URL, presses Download and takes the path in the save dialog, as a user does.
void startDownload(Main &main, const QString &url, const QString &path);

// The same for a path that exists, answering the file-exists prompt with the button of that name
// ("Command1" Overwrite, "Command2" Resume).
void downloadOver(Main &main, const QString &url, const QString &path, const QString &button);
void resumeDownload(Main &main, const QString &url, const QString &path);

}

#pragma once

#include <QString>

class Main;

namespace MainWindowDriver {

// Types the URL, presses Download and takes the path in the save dialog, as a user does.
void startDownload(Main &main, const QString &url, const QString &path);

}

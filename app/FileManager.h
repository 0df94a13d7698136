#pragma once

#include <functional>

#include <QString>

class Desktop;
class QObject;

// The desktop's file manager, asked over the session bus to show a file in its folder.
namespace FileManager {

// Asks org.freedesktop.FileManager1 to open the file's folder with the file selected; where no
// file manager answers, the folder is opened the way the desktop opens it, and unopened runs
// when nothing opens that either. The answer is given up with the context.
void showItem(const QString &path, Desktop &desktop, QObject *context,
              const std::function<void()> &unopened = {});

}

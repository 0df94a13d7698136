#pragma once

#include <functional>

#include <QString>

class Desktop;
class QWidget;

namespace ummmmm {
// Opens a file path or an http URL the way the desktop opens it; unopened runs when no program
// is set up to open it.
void ShellOpen(Desktop &desktop, QWidget *window, const QString &target,
               const std::function<void()> &unopened = {});
}

namespace PROBas {
// Raises and activates the window among the normal windows (onTop false) or above them.
void SetTopMost(QWidget *window, bool onTop);
}

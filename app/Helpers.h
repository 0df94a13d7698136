#pragma once

#include <QString>

class Desktop;
class QWidget;

namespace ummmmm {
// Opens a file path or an http URL the way the desktop opens it.
void ShellOpen(Desktop &desktop, QWidget *window, const QString &target);
}

namespace PROBas {
// Raises and activates the window among the normal windows (onTop false) or above them.
void SetTopMost(QWidget *window, bool onTop);
}

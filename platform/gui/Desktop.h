#pragma once

#include <functional>

#include <QUrl>

class QWidget;

// The desktop's shell and window manager, as far as the program needs them.
namespace Desktop {

// Opens a file or URL the way the desktop opens it; never through a shell command line.
void open(const QUrl &url);

// Tests see what would be opened instead of starting programs. Returns the previous opener.
using Opener = std::function<void(const QUrl &url)>;
Opener setOpener(Opener opener);

// Raises and activates the window among the normal windows, or keeps it above them,
// at its own place and size.
void raise(QWidget *window, bool onTop);

}

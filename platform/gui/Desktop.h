#pragma once

#include <functional>

#include <QUrl>

class QWidget;

// The desktop's shell and window manager, as far as the program needs them. Tests pass in one
// that notes what would be opened instead of starting programs.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // Opens a file or URL the way the desktop opens it; never through a shell command line.
    // unopened runs, at once or once the desktop has tried, when no program is set up to open it.
    virtual void open(const QUrl &url, const std::function<void()> &unopened = {});

    // Raises and activates the window among the normal windows, or keeps it above them,
    // at its own place and size.
    static void raise(QWidget *window, bool onTop);
};

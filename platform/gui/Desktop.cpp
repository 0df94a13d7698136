#include "platform/gui/Desktop.h"

#include <QDesktopServices>
#include <QWidget>

namespace Desktop {

namespace {
Opener &currentOpener()
{
    static Opener opener;
    return opener;
}
}

void open(const QUrl &url)
{
    if (currentOpener()) {
        currentOpener()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

Opener setOpener(Opener opener)
{
    Opener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

void raise(QWidget *window, bool onTop)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Changing the flag re-creates the native window; keep its place and size.
        const QRect geometry = window->geometry();
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->setGeometry(geometry);
        if (visible)
            window->show();
    }
    window->raise();
    window->activateWindow();
}

}

#include "platform/gui/Desktop.h"

#include <QDesktopServices>
#include <QWidget>

void Desktop::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void Desktop::raise(QWidget *window, bool onTop)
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

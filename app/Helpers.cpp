/*
 * Passes two requests on to Desktop: opening a target and raising a window.
 */
#include "app/Helpers.h"

#include <QUrl>

#include "platform/gui/Desktop.h"

namespace ummmmm {

void ShellOpen(Desktop &desktop, QWidget *, const QString &target, const std::function<void()> &unopened)
{
    // Anything else is taken as a path, where fromLocalFile keeps # and % as parts of the name.
    const bool web = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                     || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    desktop.open(web ? QUrl(target) : QUrl::fromLocalFile(target), unopened);
}

}

namespace PROBas {

void SetTopMost(QWidget *window, bool onTop)
{
    Desktop::raise(window, onTop);
}

}

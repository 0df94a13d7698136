#include "platform/gui/WindowPlacement.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void centreOver(QWidget &window, const QWidget &owner)
{
    QRect place(QPoint(), window.size());
    place.moveCenter(owner.geometry().center());
    // The window's frame is not known before it is shown; the owner's, of the same kind, stands in for it.
    const QRect ownerOuter = owner.frameGeometry(), ownerInner = owner.geometry();
    QRect outer = place.marginsAdded(QMargins(ownerInner.left() - ownerOuter.left(), ownerInner.top() - ownerOuter.top(),
                                              ownerOuter.right() - ownerInner.right(),
                                              ownerOuter.bottom() - ownerInner.bottom()));
    if (const QScreen *screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        outer.moveLeft(std::max(room.left(), std::min(outer.left(), room.right() + 1 - outer.width())));
        outer.moveTop(std::max(room.top(), std::min(outer.top(), room.bottom() + 1 - outer.height())));
    }
    window.move(outer.topLeft());
}

}

#include "platform/gui/WindowPlacement.h"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the owner's window until it is exposed, then centres the window over it once: that is
// at start-up, before a user could have moved the window.
class CentreWhenExposed : public QObject
{
public:
    CentreWhenExposed(QWidget &window, QWidget &owner)
        : QObject(owner.windowHandle())
        , m_window(&window)
        , m_owner(&owner)
    {
        owner.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            if (m_window && m_owner)
                WindowPlacement::centreOver(*m_window, *m_owner);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
};

}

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

void centreOverOnceShown(QWidget &window, QWidget &owner)
{
    centreOver(window, owner);
    if (owner.windowHandle() && !owner.windowHandle()->isExposed())
        new CentreWhenExposed(window, owner);
}

}

#pragma once

class QWidget;

namespace WindowPlacement {

// Moves a window about to be shown to the middle of its owner, whole on the owner's screen even
// where the owner stands at its edge: where the window manager places nothing of its own, a
// dialog then opens over the window it belongs to, not at the screen's corner.
void centreOver(QWidget &window, const QWidget &owner);
// The same, and once more when the owner first shows on the screen if it is not there yet: at
// start-up a dialog may be shown before the window manager has placed the window it belongs to.
void centreOverOnceShown(QWidget &window, QWidget &owner);

}

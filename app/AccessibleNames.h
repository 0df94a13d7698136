#pragma once

class Main;

namespace AccessibleNames {

// Gives the main window's controls the names a screen reader announces, where their captions
// do not already say it. Nothing on screen changes.
void apply(Main &window);

}

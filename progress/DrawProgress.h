#pragma once

class PictureBox;

namespace PROBas {

// Paints the box as a bar filled from the left to percent of its width, with the percentage
// centred on it, shown inverted where the bar covers it.
void DrawProgress(PictureBox &box, int percent);

}

#pragma once

#include <optional>

#include <QFont>

// The windows are drawn in the laid-out Tahoma at 8.25 points, whatever size the desktop's own
// font has at its defaults (Qt's 9, Plasma's 10, GNOME's 11). A desktop font above every such
// default is one the user chose for large text: the windows then take its size, and fit
// their texts to it. Large text set by dots per inch (Xft.dpi, QT_FONT_DPI, a scale factor)
// scales the whole window instead and needs nothing here.
namespace DesktopTextSize {

// The point size the windows take for the desktop's general font; none for the laid-out size.
std::optional<double> largeTextPoints(const QFont &desktopFont);

// Applies largeTextPoints() of the application's font, as the platform theme gave it, to the
// windows made from now on.
void follow();

}

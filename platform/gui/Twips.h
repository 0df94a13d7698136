#pragma once

#include <QFont>
#include <QRect>

class QWidget;

// Fixed layouts are given in twips: 15 twips to a logical pixel at 96 dpi. Qt scales
// logical pixels by the screen's device-pixel ratio.
namespace Twips {

constexpr int PerPixel = 15;

constexpr int toPixels(int twips)
{
    return (twips + PerPixel / 2) / PerPixel;
}

constexpr int fromPixels(int pixels)
{
    return pixels * PerPixel;
}

// Places the widget at left, top with width × height, all in twips, relative to its parent.
void place(QWidget *widget, int left, int top, int width, int height);

// Tahoma at the given point size, as laid out for 96 dpi; where Tahoma is missing,
// a sans font of the same metrics stands in.
QFont tahoma(double points = 8.25);

// Draws the windows made from now on in another face, the laid-out 8.25 points becoming
// points and every other size scaled alike; an empty family is Tahoma's.
void setFace(const QString &family, double points = 8.25);

}

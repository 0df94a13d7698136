#include "platform/gui/Twips.h"

#include <cmath>

#include <QWidget>

namespace Twips {

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

QFont tahoma(double points)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    // Sized in pixels, as the layouts assume 96 dpi whatever the screen reports.
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    return font;
}

}

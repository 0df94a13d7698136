#include "platform/gui/DesktopTextSize.h"

#include <QFontInfo>
#include <QGuiApplication>

#include "platform/gui/Twips.h"

namespace DesktopTextSize {

namespace {

// The largest size a desktop uses of its own accord (GNOME's Cantarell 11).
constexpr double LargestDefaultPoints = 11;

}

std::optional<double> largeTextPoints(const QFont &desktopFont)
{
    // A desktop may give its font in pixels; what it comes to in points is what was asked for.
    const double points = desktopFont.pointSizeF() > 0 ? desktopFont.pointSizeF() : QFontInfo(desktopFont).pointSizeF();
    if (points <= LargestDefaultPoints)
        return std::nullopt;
    return points;
}

void follow()
{
    if (const std::optional<double> points = largeTextPoints(QGuiApplication::font()))
        Twips::setFace(QString(), *points);
}

}

#include "platform/gui/Twips.h"

#include <cmath>

#include <QFontDatabase>
#include <QWidget>

namespace Twips {

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

namespace {

// Tahoma itself where the desktop has it; else the metric-compatible copy that Debian's
// fonts-wine keeps outside the font path; else a sans font of about the same width.
QString chosenFamily;
double chosenPoints = 8.25;

QStringList families()
{
    static const QStringList list = [] {
        const QString tahoma = QStringLiteral("Tahoma");
        if (!QFontDatabase::hasFamily(tahoma))
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        return QStringList{tahoma, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    }();
    return list;
}

}

void setFace(const QString &family, double points)
{
    chosenFamily = family;
    chosenPoints = points;
}

QFont tahoma(double points)
{
    QFont font;
    font.setFamilies(chosenFamily.isEmpty() ? families() : QStringList{chosenFamily} + families());
    points *= chosenPoints / 8.25;
    font.setStyleHint(QFont::SansSerif);
    // Sized in pixels, as the layouts assume 96 dpi whatever the screen reports.
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    return font;
}

}

#include "progress/DrawProgress.h"

#include "progress/PictureBox.h"

namespace PROBas {

void DrawProgress(PictureBox &box, int percent)
{
    if (!box.AutoRedraw())
        box.setAutoRedraw(true);
    box.Cls();
    box.setScaleWidth(100);
    box.setDrawMode(QPainter::RasterOp_NotSourceXorDestination);

    // "###" writes nothing for 0, so the bare box reads "%".
    const QString label = (percent == 0 ? QString() : QString::number(percent)) + QLatin1Char('%');
    box.setCurrentX(50 - box.TextWidth(label) / 2);
    box.setCurrentY((box.ScaleHeight() - box.TextHeight(label)) / 2);
    box.Print(label);

    // Drawn after the label so that the not-xor pen turns the covered glyphs white.
    box.Line(0, 0, percent, box.ScaleHeight());
    box.setProgressValue(percent);
    box.Refresh();
}

}

/*
 * Draws progress bars into a PictureBox and judges the result pixel by pixel, without reference
 * images. The first and last pixel rows lie clear of the label, so they give the end of the bar;
 * with that known, each remaining pixel that differs from its expected background counts as label
 * ink. Position, size and colours of that ink are then compared with font metrics and the row's
 * expectations. A last test checks that the widget on screen shows the same image inside a
 * one-pixel border.
 */
#include <QtTest>

#include <QFontMetricsF>

#include "platform/gui/Twips.h"
#include "progress/DrawProgress.h"
#include "progress/PictureBox.h"

namespace {

const QRgb DarkBlue = qRgb(0, 0, 192);
const QRgb White = qRgb(255, 255, 255);

// Glyph edges are blends; pixels well inside a stroke come out this close to the label colour.
bool near(QRgb pixel, QRgb colour)
{
    // Applied to each channel separately: against a blue of 192, values from 160 to 224 pass,
    // while red and green may rise to 32.
    constexpr int tolerance = 0x20;
    return qAbs(qRed(pixel) - qRed(colour)) <= tolerance
           && qAbs(qGreen(pixel) - qGreen(colour)) <= tolerance
           && qAbs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// Where the bar ends in one row: the dark blue run from the left, then white to the right edge.
// -1 when the row is anything else.
int barEnd(const QImage &image, int y)
{
    int x = 0;
    // Stops at the first column that is not bar, so x is also the bar's width in pixels. A full
    // bar ends at the image width and leaves nothing for the second loop.
    while (x < image.width() && image.pixel(x, y) == DarkBlue)
        ++x;
    for (int rest = x; rest < image.width(); ++rest) {
        if (image.pixel(rest, y) != White)
            return -1;
    }
    return x;
}

struct Painted
{
    // Stays -1 when the rows cannot be read as a bar, which the caller must check before using the
    // other members.
    int edge = -1;
    QRect ink;        // every pixel that is not the background at its place
    int onWhite = 0;  // glyph pixels of the label colour right of the bar
    int onBar = 0;    // glyph pixels of the background colour on the bar
};

Painted look(const QImage &image)
{
    Painted painted;
    const int top = barEnd(image, 0);
    const int bottom = barEnd(image, image.height() - 1);
    // A bar has to be equally long at top and bottom. If both rows are unreadable they agree on
    // -1, and the test rejects that edge afterwards.
    if (top != bottom)
        return painted;
    painted.edge = top;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool bar = x < painted.edge;
            if (pixel == (bar ? DarkBlue : White))
                continue;
            // Uniting with a null rectangle gives the other one, so the first ink pixel needs no
            // special case. Blended edge pixels widen this box even though neither counter below
            // takes them.
            painted.ink |= QRect(x, y, 1, 1);
            if (bar && near(pixel, White))
                ++painted.onBar;
            if (!bar && near(pixel, DarkBlue))
                ++painted.onWhite;
        }
    }
    return painted;
}

}

class TestDrawProgress : public QObject
{
    Q_OBJECT
private slots:
    void paintsBarAndLabel_data();
    void paintsBarAndLabel();
    void screenShowsTheImage();
};

void TestDrawProgress::paintsBarAndLabel_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("widthTwips");
    QTest::addColumn<bool>("glyphsOnWhite");
    QTest::addColumn<bool>("glyphsOnBar");

    const int mainWidth = 4815;
    QTest::newRow("0: bare percent sign") << 0 << "%" << mainWidth << true << false;
    QTest::newRow("7: bar left of the label") << 7 << "7%" << mainWidth << true << false;
    QTest::newRow("50: bar ends under the label") << 50 << "50%" << mainWidth << true << true;
    QTest::newRow("100: full") << 100 << "100%" << mainWidth << false << true;
    // The bar is clamped but the label is not: 101 fills the box and still reads 101%.
    QTest::newRow("101: cut at the right edge") << 101 << "101%" << mainWidth << false << true;
    QTest::newRow("negative: no bar") << -3 << "-3%" << mainWidth << true << false;
    QTest::newRow("50 on a box widened since") << 50 << "50%" << 2 * mainWidth << true << true;
}

void TestDrawProgress::paintsBarAndLabel()
{
    QFETCH(int, percent);
    QFETCH(QString, label);
    QFETCH(int, widthTwips);
    QFETCH(bool, glyphsOnWhite);
    QFETCH(bool, glyphsOnBar);

    PictureBox box;
    box.resize(Twips::toPixels(4815), Twips::toPixels(255));
    // Whatever the box showed before must not survive.
    PROBas::DrawProgress(box, 88);
    // Resizing between the two drawings shows whether the image follows the new size instead of
    // keeping the one from the first drawing.
    box.resize(Twips::toPixels(widthTwips), Twips::toPixels(255));
    PROBas::DrawProgress(box, percent);

    const QImage &image = box.image();
    // The image leaves out the border, one pixel on each side.
    QCOMPARE(image.size(), box.size() - QSize(2, 2));

    const Painted painted = look(image);
    QVERIFY2(painted.edge >= 0, "rows above and below the label are not bar then white");
    // Clamping maps -3 to no bar and 101 to the full width. Half a pixel of slack accepts either
    // rounding: at a width of 319, 50 percent is 159.5, so 159 and 160 both pass.
    const double exactEdge = std::clamp(percent, 0, 100) * image.width() / 100.0;
    QVERIFY2(qAbs(painted.edge - exactEdge) <= 0.5,
             qPrintable(QStringLiteral("bar ends at %1 of %2").arg(painted.edge).arg(image.width())));

    // Only the label differs from the bar and the white, and it is the expected text, centred.
    const QRectF glyphs = QFontMetricsF(box.font()).tightBoundingRect(label);
    // Font metrics are fractional while ink is counted in whole pixels with smoothed edges, hence
    // the slack.
    QVERIFY2(qAbs(painted.ink.width() - glyphs.width()) <= 1.5
                 && qAbs(painted.ink.height() - glyphs.height()) <= 1.5,
             qPrintable(QStringLiteral("ink %1 x %2, \"%3\" is %4 x %5")
                            .arg(painted.ink.width()).arg(painted.ink.height()).arg(label)
                            .arg(glyphs.width()).arg(glyphs.height())));
    const double inkCentre = painted.ink.left() + painted.ink.width() / 2.0;
    QVERIFY2(qAbs(inkCentre - image.width() / 2.0) <= 1.5,
             qPrintable(QStringLiteral("label centred at %1 of %2").arg(inkCentre).arg(image.width())));
    // Ink in the outer rows would spoil the bar measurement, which reads exactly those two.
    QVERIFY(painted.ink.top() > 0 && painted.ink.bottom() < image.height() - 1);

    QCOMPARE(painted.onWhite > 0, glyphsOnWhite);
    QCOMPARE(painted.onBar > 0, glyphsOnBar);
}

void TestDrawProgress::screenShowsTheImage()
{
    PictureBox box;
    box.resize(Twips::toPixels(4815), Twips::toPixels(255));
    PROBas::DrawProgress(box, 50);

    // Images of different formats never compare equal, so both sides are brought to the same one.
    const QImage screen = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inner = box.rect().adjusted(1, 1, -1, -1);
    QCOMPARE(screen.copy(inner), box.image().convertToFormat(QImage::Format_RGB32));

    const QRgb border = box.palette().color(QPalette::Dark).rgb();
    for (int x = 0; x < screen.width(); ++x) {
        QCOMPARE(screen.pixel(x, 0), border);
        QCOMPARE(screen.pixel(x, screen.height() - 1), border);
    }
    for (int y = 0; y < screen.height(); ++y) {
        QCOMPARE(screen.pixel(0, y), border);
        QCOMPARE(screen.pixel(screen.width() - 1, y), border);
    }
}

QTEST_MAIN(TestDrawProgress)
#include "tst_drawprogress.moc"

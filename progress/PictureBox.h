#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

// A picture box with a persistent image: everything is drawn into the image, and the screen
// shows it inside a single-line border. Horizontal positions are in the box's scale (twips
// until ScaleWidth is set, then that many units across the inner width); vertical positions
// are in twips.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // A Qt widget can only paint from paintEvent, so the image is kept whatever the flag says.
    bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on) { m_autoRedraw = on; }

    // Clears the image to the background colour and puts the current position at (0, 0).
    void Cls();

    double ScaleWidth() const;
    void setScaleWidth(double width);
    double ScaleHeight() const;

    // How Line combines with the pixels already there; printed text always draws over them.
    QPainter::CompositionMode DrawMode() const { return m_drawMode; }
    void setDrawMode(QPainter::CompositionMode mode) { m_drawMode = mode; }

    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;

    double CurrentX() const { return m_currentX; }
    void setCurrentX(double x) { m_currentX = x; }
    double CurrentY() const { return m_currentY; }
    void setCurrentY(double y) { m_currentY = y; }

    // Draws the text at the current position in the foreground colour, leaving the background
    // behind the characters alone, and moves the current position to the start of the next line.
    void Print(const QString &text);

    // The filled-box form: fills the rectangle between two corners with the foreground colour,
    // combined by DrawMode and cut at the edges of the box.
    void Line(double x1, double y1, double x2, double y2);

    // Shows the image on screen.
    void Refresh();

    QColor BackColor() const { return m_backColor; }
    QColor ForeColor() const { return m_foreColor; }

    const QImage &image() const { return m_image; }

    // The number the picture shows, for assistive technology, which cannot read the pixels:
    // the bar's percentage.
    int progressValue() const { return m_progressValue; }
    void setProgressValue(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF innerRect() const;
    // Keeps the image at the inner area's size in device pixels; earlier drawing is kept.
    void fitImage();
    // Positions in the box's units to logical pixels of the inner area.
    double toLogicalX(double x) const;
    double toLogicalY(double y) const;

    QImage m_image;
    bool m_autoRedraw = false;
    bool m_userScale = false;
    double m_scaleWidth = 0;
    QPainter::CompositionMode m_drawMode = QPainter::CompositionMode_SourceOver;
    double m_currentX = 0;
    double m_currentY = 0;
    QColor m_backColor = Qt::white;
    QColor m_foreColor = QColor(0, 0, 192);
    int m_progressValue = 0;
};

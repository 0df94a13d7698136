#include "progress/PictureBox.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QFontMetricsF>
#include <QPaintEvent>

#include "platform/gui/Twips.h"
#include "progress/AccessibleProgressBar.h"

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    // A label this small stays legible only with its stems on whole pixels.
    QFont label = Twips::tahoma(8.25);
    label.setHintingPreference(QFont::PreferFullHinting);
    setFont(label);
    // The border and the image cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitImage();
    AccessibleProgressBar::install();
}

void PictureBox::setProgressValue(int value)
{
    if (value == m_progressValue)
        return;
    m_progressValue = value;
    // Building the event builds the interface: not while no reader listens.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void PictureBox::Cls()
{
    fitImage();
    m_image.fill(m_backColor);
    m_currentX = 0;
    m_currentY = 0;
}

double PictureBox::ScaleWidth() const
{
    return m_userScale ? m_scaleWidth : innerRect().width() * Twips::PerPixel;
}

void PictureBox::setScaleWidth(double width)
{
    // A scale of no width maps nothing anywhere.
    if (width == 0)
        return;
    m_scaleWidth = width;
    m_userScale = true;
}

double PictureBox::ScaleHeight() const
{
    return innerRect().height() * Twips::PerPixel;
}

double PictureBox::TextWidth(const QString &text) const
{
    const double pixels = QFontMetricsF(font()).horizontalAdvance(text);
    if (!m_userScale)
        return pixels * Twips::PerPixel;
    const double inner = innerRect().width();
    return inner > 0 ? pixels * m_scaleWidth / inner : 0.0;
}

double PictureBox::TextHeight(const QString &) const
{
    return QFontMetricsF(font()).height() * Twips::PerPixel;
}

void PictureBox::Print(const QString &text)
{
    const QFontMetricsF metrics(font());
    const double ratio = m_image.devicePixelRatio();
    // Glyphs placed on whole device pixels stay sharp.
    const double left = std::round(toLogicalX(m_currentX) * ratio) / ratio;
    const double top = std::round(toLogicalY(m_currentY) * ratio) / ratio;

    QPainter painter(&m_image);
    painter.setFont(font());
    painter.setPen(m_foreColor);
    painter.drawText(QPointF(left, top + metrics.ascent()), text);

    m_currentX = 0;
    m_currentY += TextHeight(text);
}

void PictureBox::Line(double x1, double y1, double x2, double y2)
{
    const double ratio = m_image.devicePixelRatio();
    const auto device = [ratio](double logical) { return int(std::lround(logical * ratio)); };
    const int left = device(toLogicalX(std::min(x1, x2)));
    const int right = device(toLogicalX(std::max(x1, x2)));
    const int top = device(toLogicalY(std::min(y1, y2)));
    const int bottom = device(toLogicalY(std::max(y1, y2)));
    const QRect pixels = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & m_image.rect();
    if (pixels.isEmpty())
        return;

    QPainter painter(&m_image);
    painter.setCompositionMode(m_drawMode);
    // Edges on whole device pixels: without antialiasing the fill covers exactly those pixels.
    painter.fillRect(QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio,
                            pixels.height() / ratio),
                     m_foreColor);
}

void PictureBox::Refresh()
{
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    fitImage();
    QPainter painter(this);
    // The border colour under everything, then the image over all but the border.
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    painter.drawImage(innerRect().topLeft(), m_image);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    fitImage();
    QWidget::resizeEvent(event);
}

QRectF PictureBox::innerRect() const
{
    // The border is whole device pixels wide, so that the image starts on a device pixel.
    const double ratio = devicePixelRatioF();
    const double border = std::max(1.0, std::round(ratio)) / ratio;
    const QRectF outer(rect());
    return QRectF(border, border, std::max(0.0, outer.width() - 2 * border),
                  std::max(0.0, outer.height() - 2 * border));
}

void PictureBox::fitImage()
{
    const double ratio = devicePixelRatioF();
    const QSizeF logical = innerRect().size();
    // Never a null image, so that painting on it always works.
    const QSize pixels(std::max(1, int(std::lround(logical.width() * ratio))),
                       std::max(1, int(std::lround(logical.height() * ratio))));
    if (m_image.size() == pixels && m_image.devicePixelRatio() == ratio)
        return;

    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(m_backColor);
    if (!m_image.isNull()) {
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), m_image);
    }
    m_image = std::move(image);
}

double PictureBox::toLogicalX(double x) const
{
    if (!m_userScale)
        return x / Twips::PerPixel;
    return x * innerRect().width() / m_scaleWidth;
}

double PictureBox::toLogicalY(double y) const
{
    return y / Twips::PerPixel;
}

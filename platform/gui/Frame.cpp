#include "platform/gui/Frame.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

void Frame::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (!contentsRect().contains(event->rect())) {
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
        return;
    }
    // The caption lies outside the contents rectangle, and the painter clips to the region, so
    // leaving it out changes no pixel. What is left depends on the size, the style's state and
    // whether there is a caption at all (the border starts lower with one).
    option.subControls &= ~(QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox);
    const qreal ratio = devicePixelRatio();
    const bool titled = !title().isEmpty();
    if (m_border.isNull() || m_border.deviceIndependentSize() != QSizeF(size())
        || m_border.devicePixelRatio() != ratio || m_borderTitled != titled) {
        m_border = QPixmap(size() * ratio);
        m_border.setDevicePixelRatio(ratio);
        m_border.fill(Qt::transparent);
        QPainter onBorder(&m_border);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &onBorder, this);
        m_borderTitled = titled;
    }
    painter.drawPixmap(0, 0, m_border);
}

void Frame::changeEvent(QEvent *event)
{
    // Style, palette, font and enabled state all change how the border is drawn.
    m_border = QPixmap();
    QGroupBox::changeEvent(event);
}

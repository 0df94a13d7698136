#include "platform/gui/Frame.h"

#include <QPaintEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

void Frame::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // The caption lies outside the contents rectangle; the painter clips to the region, so
    // leaving it out changes no pixel.
    if (contentsRect().contains(event->rect()))
        option.subControls &= ~(QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

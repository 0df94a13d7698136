#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

class QWidget;

// The windows are laid out at fixed places, measured for Tahoma at 96 dpi. In another font, at
// another size or in another language a caption or a figure may need more room: each label and
// button gets at least the width and height its texts need in its own font, the controls to its
// right and below move along so that the gaps between them stay, frames grow around what they
// hold, and the controls that span their frame stretch with it. The places and sizes as laid out
// stay the minimum, so where everything fits nothing moves.
namespace FittedLayout {

// A label as wide and high as its text, smaller than laid out where the text is; its neighbours
// still keep their places by the place it was laid out at. A text box without a scroll bar
// becomes at least as high as its whole text.
void setAutoSized(QWidget *widget);

// Texts a label shows at other times than now (the longest figures); its room is kept for them.
void setLongestTexts(QWidget *label, const QStringList &texts);

// The width and height the widget's text needs in its own font, its frame and margins included;
// an empty size for a widget without a text to fit.
QSize textRoom(const QWidget *widget);

// Where the widget was laid out, before any fit moved or resized it.
QRect laidOut(const QWidget *widget);

// Lays out the container's children and everything inside them, and returns the size it needs;
// laidOut is its size as laid out, which it keeps at least, given the size it is to have (its
// spanning controls stretch to it). The container itself is not resized.
QSize fit(QWidget *container, QSize laidOut, QSize given = QSize());

}

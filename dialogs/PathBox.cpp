#include "dialogs/PathBox.h"

#include <QFocusEvent>

PathBox::PathBox(QWidget *parent)
    : QLineEdit(parent)
{
}

void PathBox::showPath(const QString &path)
{
    setText(path);
    if (!hasFocus())
        setCursorPosition(0);
}

void PathBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes the keys only for a moment: the place in the text stays.
    if (event->reason() != Qt::PopupFocusReason)
        setCursorPosition(0);
}

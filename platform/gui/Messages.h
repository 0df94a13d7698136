#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

// Modal message boxes with a single OK button. Tests replace the asking function, so that
// no box waits for a person and each message can be checked.
namespace Messages {

struct Message
{
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

using Handler = std::function<void(QWidget *parent, const Message &message)>;

// Shows the box and returns once it is closed. An empty title shows the application's name.
void show(QWidget *parent, const QString &text, const QString &title = QString(),
          QMessageBox::Icon icon = QMessageBox::NoIcon);

// Replaces the box for tests; an empty handler restores it. Returns the previous one.
Handler setHandler(Handler handler);

}

#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Modal message boxes with a single OK button. Tests pass in one that records each message
// instead, so that no box waits for a person.
class Messages
{
public:
    struct Message
    {
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    // Two answers; the first is the default one (Enter), the second what Escape or the close box gives.
    struct Question
    {
        QString text;
        QString title;
        QString acceptText;
        QString rejectText;
    };

    virtual ~Messages() = default;

    // Shows the box and returns once it is closed. An empty title shows the application's name.
    void show(QWidget *parent, const QString &text, const QString &title = QString(),
              QMessageBox::Icon icon = QMessageBox::NoIcon);

    // Asks and returns once answered: true for the first answer.
    bool ask(QWidget *parent, const Question &question);

protected:
    virtual void present(QWidget *parent, const Message &message);
    virtual bool answer(QWidget *parent, const Question &question);
};

#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

// Message boxes with a single OK button, and questions with two answers. Each box opens modal
// to its parent's windows and the call returns at once: what follows the answer runs from the
// event loop once the user has given it, so that the transfer's bytes, timers and signals go on
// meanwhile and no handler is left suspended inside a loop of its own. Tests pass in one that
// records each message instead, so that no box waits for a person.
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

    // Opens the box; closed runs once the user has closed it. An empty title shows the
    // application's name.
    void show(QWidget *parent, const QString &text, const QString &title = QString(),
              QMessageBox::Icon icon = QMessageBox::NoIcon, std::function<void()> closed = {});

    // Asks; answered runs with true for the first answer once the user has given one.
    void ask(QWidget *parent, const Question &question, std::function<void(bool)> answered);

    // Neither closed nor answered runs once the parent is gone: a box goes with its parent, and
    // what would follow it belonged to that window.

protected:
    // Each calls its function at most once, after returning.
    virtual void present(QWidget *parent, const Message &message, std::function<void()> closed);
    virtual void answer(QWidget *parent, const Question &question, std::function<void(bool)> answered);
};

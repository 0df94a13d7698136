/*
 * Fills in what callers leave out and opens the message boxes. show and ask put the application's
 * name in an empty title and wrap the callback in whileThere, then hand over to the virtual
 * present and answer, so an override receives the finished title and a guarded callback. The
 * defaults build a box with newBox, connect its finished signal and open it without waiting.
 */
#include "platform/gui/Messages.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

// A box's answer reaches its window only while the window is there; a box without a parent
// answers anyway.
template <typename Function>
Function whileThere(QWidget *parent, Function function)
{
    // orphan is noted now because a null window later could mean either no parent at all or one
    // since destroyed. An empty function is skipped here, so present can call closed unchecked.
    return [window = QPointer<QWidget>(parent), orphan = parent == nullptr, function](auto... answer) {
        if ((orphan || window) && function)
            function(answer...);
    };
}

QMessageBox *newBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons, QWidget *parent)
{
    auto *box = new QMessageBox(icon, title, text, buttons, parent);
    // Server texts are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

}

void Messages::show(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon,
                    std::function<void()> closed)
{
    present(parent, Message{text, title.isEmpty() ? QApplication::applicationDisplayName() : title, icon},
            whileThere(parent, std::move(closed)));
}

void Messages::ask(QWidget *parent, const Question &question, std::function<void(bool)> answered)
{
    Question q = question;
    if (q.title.isEmpty())
        q.title = QApplication::applicationDisplayName();
    answer(parent, q, whileThere(parent, std::move(answered)));
}

void Messages::answer(QWidget *parent, const Question &question, std::function<void(bool)> answered)
{
    QMessageBox *box = newBox(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton, parent);
    QPushButton *accept = box->addButton(question.acceptText, QMessageBox::AcceptRole);
    QPushButton *reject = box->addButton(question.rejectText, QMessageBox::RejectRole);
    box->setDefaultButton(accept);
    box->setEscapeButton(reject);
    // Connected to the box itself: a box that goes with its parent unanswered says nothing.
    QObject::connect(box, &QDialog::finished, box, [box, accept, answered] {
        // Deferred because the box is still emitting finished; box and accept also stay valid for
        // the comparison below, which gives false for anything but accept.
        box->deleteLater();
        answered(box->clickedButton() == accept);
    });
    box->open();
}

void Messages::present(QWidget *parent, const Message &message, std::function<void()> closed)
{
    QMessageBox *box = newBox(message.icon, message.title, message.text, QMessageBox::Ok, parent);
    QObject::connect(box, &QDialog::finished, box, [box, closed] {
        box->deleteLater();
        closed();
    });
    box->open();
}

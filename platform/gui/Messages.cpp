#include "platform/gui/Messages.h"

#include <QApplication>
#include <QPushButton>

void Messages::show(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    present(parent, Message{text, title.isEmpty() ? QApplication::applicationDisplayName() : title, icon});
}

bool Messages::ask(QWidget *parent, const Question &question)
{
    Question q = question;
    if (q.title.isEmpty())
        q.title = QApplication::applicationDisplayName();
    return answer(parent, q);
}

bool Messages::answer(QWidget *parent, const Question &question)
{
    QMessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *accept = box.addButton(question.acceptText, QMessageBox::AcceptRole);
    QPushButton *reject = box.addButton(question.rejectText, QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    box.setEscapeButton(reject);
    box.exec();
    return box.clickedButton() == accept;
}

void Messages::present(QWidget *parent, const Message &message)
{
    QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
    // Server texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

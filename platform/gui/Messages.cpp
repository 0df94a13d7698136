#include "platform/gui/Messages.h"

#include <QApplication>

void Messages::show(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    present(parent, Message{text, title.isEmpty() ? QApplication::applicationDisplayName() : title, icon});
}

void Messages::present(QWidget *parent, const Message &message)
{
    QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
    // Server texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

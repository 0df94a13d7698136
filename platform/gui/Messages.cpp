#include "platform/gui/Messages.h"

#include <QApplication>

namespace Messages {

namespace {
Handler &currentHandler()
{
    static Handler handler;
    return handler;
}
}

void show(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    const Message message{text, title.isEmpty() ? QApplication::applicationDisplayName() : title, icon};
    if (currentHandler()) {
        currentHandler()(parent, message);
        return;
    }
    QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
    // Server texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

}

#include "platform/gui/Frame.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace {

bool menuHasMnemonic(const QWidget &window, const QKeySequence &key)
{
    for (const QMenuBar *bar : window.findChildren<QMenuBar *>()) {
        for (const QAction *action : bar->actions()) {
            if (action->isVisible() && QKeySequence::mnemonic(action->text()) == key)
                return true;
        }
    }
    return false;
}

}

bool Frame::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        const auto *shortcut = static_cast<QShortcutEvent *>(event);
        if (shortcut->isAmbiguous() && menuHasMnemonic(*window(), shortcut->key())) {
            releaseShortcut(shortcut->shortcutId());
            // The same key once more, after this one is over: now it is the menu's alone.
            const QKeyCombination combination = shortcut->key()[0];
            QMetaObject::invokeMethod(
                this,
                [frame = QPointer<Frame>(this), combination] {
                    if (!frame)
                        return;
                    QWidget *target = QApplication::focusWidget();
                    if (!target || target->window() != frame->window())
                        target = frame->window();
                    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
                    QApplication::sendEvent(target, &press);
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return QGroupBox::event(event);
}

void Frame::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (!contentsRect().contains(event->rect())) {
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
        return;
    }
    // The caption lies outside the contents rectangle, and the painter clips to the region, so
    // leaving it out changes no pixel. What is left depends on the size, the style's state and
    // whether there is a caption at all (the border starts lower with one).
    option.subControls &= ~(QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox);
    const qreal ratio = devicePixelRatio();
    const bool titled = !title().isEmpty();
    if (m_border.isNull() || m_border.deviceIndependentSize() != QSizeF(size())
        || m_border.devicePixelRatio() != ratio || m_borderTitled != titled) {
        m_border = QPixmap(size() * ratio);
        m_border.setDevicePixelRatio(ratio);
        m_border.fill(Qt::transparent);
        QPainter onBorder(&m_border);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &onBorder, this);
        m_borderTitled = titled;
    }
    painter.drawPixmap(0, 0, m_border);
}

void Frame::changeEvent(QEvent *event)
{
    // Style, palette, font and enabled state all change how the border is drawn.
    m_border = QPixmap();
    QGroupBox::changeEvent(event);
}

#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

class QLabel;

// A label that shows a value (a size, a speed, a time) next to the caption that names it.
// Qt's own label interface reports the accessible name instead of the text once a name is
// set, so a reader would hear "Total size" but never the size: this one keeps both, the name
// as the name and the text as the value and the text content.
class AccessibleValueLabel : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleValueLabel(QLabel *label);

    // Names the label and has it speak through this interface. Before the label is first
    // shown, as an interface once made is kept.
    static void mark(QLabel *label, const QString &name);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    // Read-only text: no caret, no selection.
    void selection(int, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QString shown() const;
};

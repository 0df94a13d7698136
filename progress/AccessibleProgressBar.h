#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class PictureBox;

// Screen readers see the painted percentage bar as a progress bar with its value: they cannot
// read pixels.
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleProgressBar(PictureBox *box);

    // Makes every PictureBox speak through this interface; once per program is enough.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    PictureBox *box() const;
};

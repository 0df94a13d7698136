/*
 * Connects PictureBox to Qt's accessibility: install registers a factory, Qt calls it when an
 * interface is needed, and the resulting object reads progressValue from the box at each query,
 * keeping no copy.
 */
#include "progress/AccessibleProgressBar.h"

#include "progress/PictureBox.h"

namespace {

QAccessibleInterface *createForPictureBox(const QString &className, QObject *object)
{
    if (className == QLatin1String("PictureBox") && object && object->isWidgetType())
        return new AccessibleProgressBar(static_cast<PictureBox *>(object));
    return nullptr;
}

}

AccessibleProgressBar::AccessibleProgressBar(PictureBox *box)
    : QAccessibleWidget(box, QAccessible::ProgressBar)
{
}

void AccessibleProgressBar::install()
{
    // The static initializer runs once, so each PictureBox constructor can call install without
    // registering the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(createForPictureBox);
        return true;
    }();
    Q_UNUSED(installed);
}

void *AccessibleProgressBar::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the second base, whose address differs from the first's; a void pointer
    // made straight from this would miss it.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleProgressBar::text(QAccessible::Text t) const
{
    // The percentage as the bar prints it.
    if (t == QAccessible::Value)
        return QString::number(box()->progressValue()) + QLatin1Char('%');
    return QAccessibleWidget::text(t);
}

QVariant AccessibleProgressBar::currentValue() const
{
    return box()->progressValue();
}

PictureBox *AccessibleProgressBar::box() const
{
    return static_cast<PictureBox *>(widget());
}

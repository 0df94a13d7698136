/*
 * Lets chosen labels report their text to assistive technology as a value, beside their accessible
 * name. mark() registers a factory with Qt and flags the label with a dynamic property; when Qt
 * asks for that label's interface, the factory sees the flag and builds this class, which reads
 * the label's text afresh at each query.
 */
#include "app/AccessibleValueLabel.h"

#include <QLabel>

namespace {

constexpr char Marker[] = "fetchmereValueLabel";

QAccessibleInterface *createForValueLabel(const QString &className, QObject *object)
{
    // Qt tries the class names up the inheritance chain, so a match on QLabel makes the cast
    // valid; null leaves the object to other factories.
    if (className == QLatin1String("QLabel") && object && object->property(Marker).toBool())
        return new AccessibleValueLabel(static_cast<QLabel *>(object));
    return nullptr;
}

}

AccessibleValueLabel::AccessibleValueLabel(QLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

void AccessibleValueLabel::mark(QLabel *label, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(createForValueLabel);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(Marker, true);
    label->setAccessibleName(name);
}

void *AccessibleValueLabel::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleValueLabel::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return shown();
    return QAccessibleWidget::text(t);
}

void AccessibleValueLabel::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

QString AccessibleValueLabel::text(int startOffset, int endOffset) const
{
    // The end offset is exclusive: 2 to 5 of "1.5 MB" gives mid(2, 3), "5 M".
    return shown().mid(startOffset, endOffset - startOffset);
}

int AccessibleValueLabel::characterCount() const
{
    return int(shown().size());
}

QString AccessibleValueLabel::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

QString AccessibleValueLabel::shown() const
{
    return static_cast<const QLabel *>(object())->text();
}

/*
 * Registers a factory that gives three named dialog classes the accessible role of a dialog.
 */
#include "dialogs/AccessibleDialog.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface *createForDialog(const QString &className, QObject *object)
{
    const bool dialog = className == QLatin1String("frmSave") || className == QLatin1String("frmExist")
        || className == QLatin1String("frmAbout");
    if (dialog && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    // Null leaves the object to the other factories.
    return nullptr;
}

}

void AccessibleDialog::install()
{
    // A static's initializer runs once, so repeated calls register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(createForDialog);
        return true;
    }();
    Q_UNUSED(installed);
}

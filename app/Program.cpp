#include <QApplication>

#include "app/Main.h"
#include "app/SystemServices.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fetchmere"));
    QApplication::setDesktopFileName(QStringLiteral("fetchmere"));
    SystemServices system;
    Main window(system.services());
    window.show();
    return app.exec();
}

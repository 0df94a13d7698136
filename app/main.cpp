/*
 * Creates the application object before the main window, since widgets need one, then runs the
 * event loop.
 */
#include <QApplication>

#include "app/Main.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fetchmere"));
    QApplication::setDesktopFileName(QStringLiteral("fetchmere"));
    Main window;
    window.show();
    return app.exec();
}

#include "app/Main.h"

Main::Main(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quorvel Software Fetchmere"));
}

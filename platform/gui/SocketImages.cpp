/*
 * Sets the variable in the process's own environment, and removes it again only if it was set
 * here.
 */
#include "platform/gui/SocketImages.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

constexpr char Setting[] = "QT_XCB_NO_MITSHM";
bool chosenHere = false;

}

namespace SocketImages {

void choose()
{
    if (qEnvironmentVariableIsSet(Setting))
        return;
    chosenHere = qputenv(Setting, QByteArrayLiteral("1"));
}

void forget()
{
    if (chosenHere)
        qunsetenv(Setting);
    chosenHere = false;
}

}

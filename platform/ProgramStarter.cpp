/*
 * Hands launching to QProcess, detached so that the program outlives this one; empty paths fail.
 */
#include "platform/ProgramStarter.h"

#include <QFileInfo>
#include <QProcess>

bool ProgramStarter::start(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QProcess::startDetached(path, {});
}

bool ProgramStarter::isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

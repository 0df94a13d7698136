/*
 * Defaults for connections without these abilities: the port is ignored, files are refused, errors
 * count as lasting.
 */
#include "platform/Connection.h"

Connection::~Connection() = default;

void Connection::setLocalPort(int)
{
}

bool Connection::MoveToFile(const QString &, qint64, qint64)
{
    return false;
}

QString Connection::proxyName() const
{
    return {};
}

Connection::ErrorKind Connection::errorKind() const
{
    return ErrorKind::Other;
}

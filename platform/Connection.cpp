/*
 * Gives the optional parts of a connection their defaults, for subclasses that leave them out:
 * setters do nothing, and queries answer as for a direct connection that cannot move bytes into a
 * file.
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

void Connection::shortenMove(qint64)
{
}

QString Connection::proxySource() const
{
    return {};
}

bool Connection::proxyReadsRequests() const
{
    // proxyName() is virtual, so a subclass that overrides it alone changes this answer too.
    return !proxyName().isEmpty();
}

QString Connection::proxyName() const
{
    return {};
}

QByteArray Connection::proxyAuthorization() const
{
    return {};
}

void Connection::setProxyAnswerer(ProxyAnswerer)
{
}

QList<QByteArray> Connection::proxyChallenge() const
{
    return {};
}

Connection::ErrorKind Connection::errorKind() const
{
    return ErrorKind::Other;
}

void Connection::setTokenBucket(TokenBucket *)
{
}

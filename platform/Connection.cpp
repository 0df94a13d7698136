#include "platform/Connection.h"

Connection::~Connection() = default;

void Connection::setLocalPort(int)
{
}

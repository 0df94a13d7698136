/*
 * Reserves a port by binding a socket to the given address and keeping it open, without listening,
 * until destruction. The constructor builds the address for IPv4 or IPv6, lets the system choose
 * the port and reads the choice back. If a step fails, the port stays 0.
 */
#include "common/HeldPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <QHostAddress>

HeldPort::HeldPort(const QString &address)
{
    const QHostAddress host(address);
    // Zeroed, so the port field is 0 and bind() picks a free port, which getsockname() then writes
    // back here.
    sockaddr_storage where{};
    socklen_t length = 0;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&where);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof *v4;
    } else {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&where);
        v6->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&v6->sin6_addr, bytes.c, 16);
        length = sizeof *v6;
    }
    m_socket = ::socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    const int on = 1;
    // On failure the socket stays open and the destructor closes it.
    if (::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(m_socket, reinterpret_cast<sockaddr *>(&where), length) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&where), &length) != 0)
        return;
    m_port = ntohs(where.ss_family == AF_INET ? reinterpret_cast<sockaddr_in *>(&where)->sin_port
                                              : reinterpret_cast<sockaddr_in6 *>(&where)->sin6_port);
}

HeldPort::~HeldPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

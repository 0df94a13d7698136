#pragma once

#include <QString>

// A loopback port kept from other programs for as long as this lives: a socket is bound to it
// and never listens, so connections to it are refused. A port found free and let go can be taken
// by any program on the machine before it is used (tests run side by side); a held one is left
// out when the system picks ports for other sockets. A server of the test's own may still listen
// on it (both allow the address to be reused).
class HeldPort
{
public:
    explicit HeldPort(const QString &address = QStringLiteral("127.0.0.1"));
    ~HeldPort();
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    // 0 when no port could be had.
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QString>

#include "platform/ProxyFromEnvironment.h"

// The client's side of a SOCKS5 proxy's opening (RFC 1928, with RFC 1929's user name and
// password): what to send and what the proxy's answers mean, up to the tunnel to the server.
// It knows no socket; the connection feeds it what arrives and sends what it hands back.
class Socks5Handshake
{
    Q_DECLARE_TR_FUNCTIONS(Socks5Handshake)
public:
    struct Step
    {
        QByteArray send;  // to the proxy next, possibly nothing
        bool done = false;  // the tunnel stands: what follows is the server's
        QString error;  // not empty: the proxy refused, or said what cannot be read
    };

    // server: the name the proxy resolves (socks5h), or an address this side resolved. The name
    // is the server's in ASCII (IDNA); names longer than SOCKS allows are refused by start().
    Socks5Handshake(const ProxyRoute &route, const QString &serverName, const QHostAddress &serverAddress,
                    quint16 port);

    // The greeting; an error when the server cannot be named to the proxy.
    Step start();
    // Bytes the proxy sent; they are consumed as far as they answer. Bytes past the proxy's
    // last answer are an error: nothing comes from the server before the request.
    Step take(const QByteArray &bytes);

private:
    enum class Phase { Greeting, SigningIn, Connecting, Done, Failed };

    Step fail(const QString &error);
    QByteArray connectRequest() const;

    ProxyRoute m_route;
    QString m_serverName;
    QHostAddress m_serverAddress;
    quint16 m_port = 0;
    Phase m_phase = Phase::Greeting;
    QByteArray m_received;
};

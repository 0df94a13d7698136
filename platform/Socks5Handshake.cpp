#include "platform/Socks5Handshake.h"

namespace {

constexpr char Version = 0x05;
constexpr char NoSignIn = 0x00;
constexpr char UserAndPassword = 0x02;
constexpr unsigned char NoneAcceptable = 0xff;
constexpr char UserAndPasswordVersion = 0x01;
constexpr char CommandConnect = 0x01;
constexpr char AddressIPv4 = 0x01;
constexpr char AddressName = 0x03;
constexpr char AddressIPv6 = 0x04;

}

Socks5Handshake::Socks5Handshake(const ProxyRoute &route, const QString &serverName,
                                 const QHostAddress &serverAddress, quint16 port)
    : m_route(route)
    , m_serverName(serverName)
    , m_serverAddress(serverAddress)
    , m_port(port)
{
}

Socks5Handshake::Step Socks5Handshake::fail(const QString &error)
{
    m_phase = Phase::Failed;
    Step step;
    step.error = error;
    return step;
}

Socks5Handshake::Step Socks5Handshake::start()
{
    if (m_serverAddress.isNull() && (m_serverName.isEmpty() || m_serverName.toLatin1().size() > 255))
        return fail(tr("The SOCKS proxy %1 cannot be asked for %2: the name is longer than SOCKS allows.")
                        .arg(m_route.name(), m_serverName.left(64)));
    Step step;
    step.send = QByteArray(1, Version);
    if (m_route.socksUser.isEmpty())
        step.send += QByteArray("\x01", 1) + NoSignIn;
    else
        step.send += QByteArray("\x02", 1) + NoSignIn + UserAndPassword;
    return step;
}

QByteArray Socks5Handshake::connectRequest() const
{
    QByteArray request;
    request += Version;
    request += CommandConnect;
    request += char(0);
    if (m_serverAddress.isNull()) {
        const QByteArray name = m_serverName.toLatin1();
        request += AddressName;
        request += char(name.size());
        request += name;
    } else if (m_serverAddress.protocol() == QAbstractSocket::IPv4Protocol) {
        request += AddressIPv4;
        const quint32 a = m_serverAddress.toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8)
            request += char((a >> shift) & 0xff);
    } else {
        request += AddressIPv6;
        const Q_IPV6ADDR a = m_serverAddress.toIPv6Address();
        request += QByteArray(reinterpret_cast<const char *>(a.c), 16);
    }
    request += char(m_port >> 8);
    request += char(m_port & 0xff);
    return request;
}

Socks5Handshake::Step Socks5Handshake::take(const QByteArray &bytes)
{
    if (m_phase == Phase::Done || m_phase == Phase::Failed)
        return fail(tr("The SOCKS proxy %1 gave an answer that cannot be read.").arg(m_route.name()));
    m_received += bytes;
    const auto unreadable = [this] {
        return fail(tr("The SOCKS proxy %1 gave an answer that cannot be read.").arg(m_route.name()));
    };
    Step step;
    if (m_phase == Phase::Greeting) {
        if (m_received.size() < 2)
            return step;
        // Each answer comes alone: nothing may follow it before this side has spoken again.
        if (m_received.size() > 2)
            return unreadable();
        const char version = m_received.at(0);
        const auto method = static_cast<unsigned char>(m_received.at(1));
        m_received.remove(0, 2);
        if (version != Version)
            return unreadable();
        if (method == static_cast<unsigned char>(NoSignIn)) {
            m_phase = Phase::Connecting;
            step.send = connectRequest();
        } else if (method == static_cast<unsigned char>(UserAndPassword) && !m_route.socksUser.isEmpty()) {
            m_phase = Phase::SigningIn;
            step.send = QByteArray(1, UserAndPasswordVersion) + char(m_route.socksUser.size()) + m_route.socksUser
                + char(m_route.socksPassword.size()) + m_route.socksPassword;
        } else if (m_route.socksUser.isEmpty() && (method == static_cast<unsigned char>(UserAndPassword)
                                                   || method == NoneAcceptable)) {
            return fail(tr("The SOCKS proxy %1 asks for a user name and password; they go into %2 as "
                           "socks5h://user:password@host:port.")
                            .arg(m_route.name(), m_route.variable));
        } else {
            return fail(tr("The SOCKS proxy %1 accepts no way of signing in that this program offers.")
                            .arg(m_route.name()));
        }
    }
    if (m_phase == Phase::SigningIn) {
        if (m_received.size() < 2)
            return step;
        if (m_received.size() > 2)
            return unreadable();
        const bool accepted = m_received.at(0) == UserAndPasswordVersion && m_received.at(1) == 0;
        const bool readable = m_received.at(0) == UserAndPasswordVersion;
        m_received.remove(0, 2);
        if (!readable)
            return unreadable();
        if (!accepted)
            return fail(tr("The SOCKS proxy %1 did not accept the user name and password in %2.")
                            .arg(m_route.name(), m_route.variable));
        m_phase = Phase::Connecting;
        step.send = connectRequest();
        return step;
    }
    if (m_phase == Phase::Connecting) {
        // VER REP RSV ATYP BND.ADDR BND.PORT
        if (m_received.size() < 5)
            return step;
        if (m_received.at(0) != Version || m_received.at(2) != 0)
            return unreadable();
        qsizetype length = 0;
        switch (m_received.at(3)) {
        case AddressIPv4: length = 4 + 4 + 2; break;
        case AddressIPv6: length = 4 + 16 + 2; break;
        case AddressName: length = 4 + 1 + static_cast<unsigned char>(m_received.at(4)) + 2; break;
        default: return unreadable();
        }
        if (m_received.size() < length)
            return step;
        const int reply = static_cast<unsigned char>(m_received.at(1));
        if (m_received.size() > length)
            return unreadable();
        if (reply != 0) {
            const QString server = m_serverName.contains(QLatin1Char(':'))
                ? QLatin1Char('[') + m_serverName + QLatin1Char(']') : m_serverName;
            const QString target = server + QLatin1Char(':') + QString::number(m_port);
            QString why;
            switch (reply) {
            case 2: why = tr("its rules do not allow it"); break;
            case 3: why = tr("the network is unreachable"); break;
            case 4: why = tr("the host is unreachable"); break;
            case 5: why = tr("the connection was refused"); break;
            case 6: why = tr("the time to live expired"); break;
            case 7: why = tr("it does not make connections for others"); break;
            case 8: why = tr("it cannot reach addresses of this kind"); break;
            default: why = tr("it failed"); break;
            }
            return fail(tr("The SOCKS proxy %1 could not connect to %2: %3.").arg(m_route.name(), target, why));
        }
        m_received.clear();
        m_phase = Phase::Done;
        step.done = true;
        return step;
    }
    return step;
}

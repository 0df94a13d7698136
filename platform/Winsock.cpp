#include "platform/Winsock.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <QFile>
#include <QHostInfo>

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include "platform/ExistingFile.h"
#include "platform/HeaderReader.h"
#include "platform/TlsConfiguration.h"

namespace {

// What one connection may hold unfetched: a fast server cannot fill memory, and memory does not
// depend on how much the server sends or how fast.
constexpr qint64 ReadBufferBytes = 1024 * 1024;

// The least the TLS layer buffers under a limit: a few of its records.
constexpr qint64 LimitedTlsBufferBytes = 64 * 1024;

// A proxy's answer to CONNECT is a status line and a few fields; more is not an answer.
constexpr qsizetype MaxTunnelReply = 16 * 1024;

// A connection starts with a small receive window, which the kernel widens only once the reader
// falls behind the sender. A reader as quick as this one can keep it small for the whole
// transfer and get the body in thousands of small pieces, each costing an event and a write.
// Asking for a low-water mark of one read buffer makes the kernel widen the window to hold it
// at once, and leaves the widening automatic from there; the mark then goes back to one byte,
// so that every byte is still reported as soon as it arrives.
// Kept on measuring: without it 1 GiB over TLS woke 4.5 times as often (2871/s, not 631/s, from OK).
void widenReceiveWindow(QTcpSocket *socket)
{
    const int fd = int(socket->socketDescriptor());
    if (fd < 0)
        return;
    int bytes = int(ReadBufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
    bytes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

// The host goes into a CONNECT line that this side composes: nothing but a name or an address.
bool isPlainHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '-' || u == '.' || u == '_' || u == ':' || u == '%';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray authority(const QString &host, quint16 port)
{
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown.toLatin1() + ':' + QByteArray::number(port);
}

// Every Proxy-Authenticate value of a proxy's answer, blanks around it dropped.
QList<QByteArray> proxyAuthenticateValues(const QByteArray &reply)
{
    QList<QByteArray> values;
    for (const QByteArray &line : reply.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).compare("Proxy-Authenticate", Qt::CaseInsensitive) == 0)
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

// The proxy's words after its status code, as a message may show them: printable and short.
QString reasonPhrase(const QByteArray &statusLine)
{
    QString shown;
    for (const char c : statusLine.mid(9, 80)) {
        if (c >= 0x20 && c < 0x7f && c != '<' && c != '>' && c != '&')
            shown += QLatin1Char(c);
    }
    return shown.trimmed();
}

}

// Whether a failure to connect may pass: nothing listening, a name not resolving, a network
// down, all may be different a moment later.
static Connection::ErrorKind kindOf(QAbstractSocket::SocketError code)
{
    switch (code) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return Connection::ErrorKind::Refused;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return Connection::ErrorKind::Unresolved;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return Connection::ErrorKind::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return Connection::ErrorKind::Broken;
    default:
        return Connection::ErrorKind::Other;
    }
}

Winsock::Winsock(QObject *parent)
    : Connection(parent)
    , m_connectTimer(new QTimer(this))
{
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (!m_route.direct && m_phase == Phase::Connecting && !m_routesLeft.isEmpty()) {
            tryNextRoute();
            return;
        }
        fail(ErrorKind::TimedOut, m_route.direct ? tr("The connection timed out.")
                            : tr("The connection through the proxy %1 timed out.").arg(m_route.name()));
    });
}

Winsock::~Winsock()
{
    dropSocket();
}

std::unique_ptr<Winsock> Winsock::alike() const
{
    auto connection = std::make_unique<Winsock>();
    connection->m_environment = m_environment;
    connection->m_connectTimeoutMs = m_connectTimeoutMs;
    connection->m_desktopProxyAsked = m_desktopProxyAsked;
    return connection;
}

QProcessEnvironment Winsock::environment() const
{
    return m_environment ? *m_environment : QProcessEnvironment::systemEnvironment();
}

QString Winsock::proxyName() const
{
    return m_route.direct ? QString() : m_route.name();
}

QString Winsock::proxySource() const
{
    if (m_route.direct)
        return {};
    return m_route.variable;
}

bool Winsock::proxyReadsRequests() const
{
    return !m_route.direct && m_route.protocol == ProxyRoute::Protocol::Http;
}

QByteArray Winsock::proxyAuthorization() const
{
    return forwardsRequests() ? m_route.authorization : QByteArray();
}

bool Winsock::forwardsRequests() const
{
    return proxyReadsRequests() && !m_tls;
}

void Winsock::dropSocket()
{
    ++m_generation;
    m_connectTimer->stop();
    m_pending.clear();
    m_stalled = false;
    m_moveName.clear();
    m_tunnelReply.clear();
    m_socks.reset();
    if (m_desktopProxy)
        m_desktopProxy->cancel();
    if (m_nameLookup >= 0)
        QHostInfo::abortHostLookup(std::exchange(m_nameLookup, -1));
    m_sslErrors.clear();
    m_proxyStatusDue = false;
    m_tlsClosed = false;
    m_peerGone = false;
    m_pullQueued = false;
    if (m_bucket)
        m_bucket->stopWaiting(this);
    if (!m_socket)
        return;
    // Disconnect first: abort() itself can emit, and a closed connection must stay silent.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void Winsock::Close()
{
    dropSocket();
    m_state = sckClosed;
}

void Winsock::fail(const QString &reason)
{
    fail(ErrorKind::Other, reason);
}

void Winsock::fail(ErrorKind kind, const QString &reason)
{
    m_errorKind = kind;
    dropSocket();
    m_state = sckError;
    emit Error(reason);
}

// Raised from the event loop, as every other report is, never from inside Connect.
void Winsock::failSoon(const QString &reason)
{
    m_state = sckResolvingHost;
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(this, [this, generation, reason] {
        if (generation == m_generation)
            fail(reason);
    }, Qt::QueuedConnection);
}

void Winsock::Connect(Scheme scheme, const QString &host, quint16 port)
{
    dropSocket();
    m_proxyChallenge.clear();
    m_host = host;
    m_port = port;
    m_tls = scheme == Scheme::Https;
    m_phase = Phase::Connecting;
    m_routesLeft.clear();
    const QProcessEnvironment env = environment();
    const ProxyFromEnvironment variables(env);
    m_route = variables.routeFor(m_tls, host, port);
    // The variables come first, as for curl: a user who set one means it. Only when none speaks
    // for this scheme are the desktop's settings asked.
    if (m_desktopProxyAsked && !m_route.refused() && m_route.direct && !variables.namesProxy(m_tls)
        && !ProxyFromEnvironment::isLoopback(host)) {
        const QString destination = (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host
            + QLatin1Char(' ') + QString::number(port);
        if (const auto known = m_desktopChoices.constFind(destination); known != m_desktopChoices.cend()) {
            m_routesLeft = *known;
        } else {
            m_phase = Phase::FindingProxy;
            m_state = sckResolvingHost;
            if (!m_desktopProxy) {
                m_desktopProxy = new DesktopProxy(this);
                connect(m_desktopProxy, &DesktopProxy::answered, this, &Winsock::onDesktopProxies);
            }
            m_desktopDestination = destination;
            m_desktopProxy->lookUp(env, m_tls, host, port);
            return;
        }
        if (!m_routesLeft.isEmpty())
            m_route = m_routesLeft.takeFirst();
    }
    connectVia(env);
}

void Winsock::tryNextRoute()
{
    // The lookups already made stay; only this attempt's socket goes.
    const QList<ProxyRoute> left = m_routesLeft;
    dropSocket();
    m_routesLeft = left;
    m_route = m_routesLeft.takeFirst();
    m_phase = Phase::Connecting;
    connectVia(environment());
}

void Winsock::onDesktopProxies(const QList<ProxyRoute> &routes)
{
    if (m_phase != Phase::FindingProxy)
        return;
    m_desktopChoices.insert(m_desktopDestination, routes);
    m_phase = Phase::Connecting;
    m_routesLeft = routes;
    m_route = m_routesLeft.isEmpty() ? ProxyRoute() : m_routesLeft.takeFirst();
    connectVia(environment());
}

bool Winsock::connectVia(const QProcessEnvironment &env)
{
    const QString host = m_host;
    const quint16 port = m_port;
    if (m_route.refused()) {
        failSoon(m_route.error);
        return false;
    }
    if (!m_route.direct && !isPlainHost(host)) {
        failSoon(tr("\"%1\" is not a host name that can be connected to.").arg(host));
        return false;
    }

    QTcpSocket *socket = nullptr;
    if (m_tls) {
        if (!QSslSocket::supportsSsl()) {
            failSoon(tr("Secure connections are not available: the TLS library could not be loaded."));
            return false;
        }
        m_trust.emplace(env);
        if (!m_trust->problem().isEmpty()) {
            failSoon(m_trust->problem());
            return false;
        }
        auto *ssl = new QSslSocket(this);
        ssl->setSslConfiguration(m_trust->sslConfiguration());
        // The name verified and sent as SNI is the server's, also through a proxy's tunnel.
        ssl->setPeerVerifyName(host);
        // The decrypted bytes wait in the socket; bounded like the held bytes.
        ssl->setReadBufferSize(ReadBufferBytes);
        connect(ssl, &QSslSocket::encrypted, this, &Winsock::onEncrypted);
        connect(ssl, &QSslSocket::sslErrors, this, [this, ssl](const QList<QSslError> &errors) {
            m_sslErrors = m_trust->verdict(errors, ssl->peerCertificateChain());
            if (m_sslErrors.isEmpty())
                ssl->ignoreSslErrors(errors);
        });
        // The server's close_notify: the end that proves nothing was cut off.
        connect(ssl, &QSslSocket::alertReceived, this, [this](QSsl::AlertLevel, QSsl::AlertType type) {
            if (type == QSsl::AlertType::CloseNotify && m_phase == Phase::Open)
                m_tlsClosed = true;
        });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    m_socket = socket;
    // Qt would otherwise follow the environment by itself, with CONNECT even for plain http.
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket, &QTcpSocket::hostFound, this, [this] { m_state = sckConnecting; });
    connect(socket, &QTcpSocket::connected, this, &Winsock::onTcpConnected);
    connect(socket, &QTcpSocket::readyRead, this, &Winsock::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &Winsock::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { onError(); });
    m_state = sckResolvingHost;
    if (m_connectTimeoutMs > 0)
        m_connectTimer->start(m_connectTimeoutMs);
    if (m_localPort > 0)
        socket->bind(QHostAddress::Any, quint16(m_localPort));
    const QString peer = m_route.direct ? host : m_route.host;
    const quint16 peerPort = m_route.direct ? port : m_route.port;
    if (m_tls && m_route.direct) {
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(host, port);
    } else if (m_tls) {
        socket->connectToHost(peer, peerPort);
    } else {
        // Unbuffered: the bytes go from the kernel straight into the block that GetData hands
        // over, rather than through the socket's own buffer and a copy out of it.
        socket->connectToHost(peer, peerPort, QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    return true;
}

void Winsock::onTcpConnected()
{
    widenReceiveWindow(m_socket);
    if (m_tls && m_route.direct) {
        m_phase = Phase::Handshaking;
        return;
    }
    if (m_route.protocol == ProxyRoute::Protocol::Socks5) {
        m_phase = Phase::Tunnelling;
        greetSocksProxy();
        return;
    }
    if (m_tls) {
        // A tunnel to the server, inside which TLS runs end to end.
        m_phase = Phase::Tunnelling;
        const QByteArray target = authority(m_host, m_port);
        QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        // A sign-in the proxy asked for before goes in place of the variable's credentials.
        QByteArray authorization = m_proxyAnswerer ? m_proxyAnswerer(m_route.name(), "CONNECT", target) : QByteArray();
        if (authorization.isEmpty())
            authorization = m_route.authorization;
        if (!authorization.isEmpty())
            request += "Proxy-Authorization: " + authorization + "\r\n";
        request += "\r\n";
        m_socket->write(request);
        return;
    }
    // Plain http through a proxy goes to it as it would go to the server, its request line
    // holding the whole URL (proxyReadsRequests() tells the request's composer so).
    open();
}

void Winsock::greetSocksProxy()
{
    const QHostAddress literal(m_host);
    if (!literal.isNull() || m_route.proxyResolvesNames) {
        startSocks(literal);
        return;
    }
    // socks5:// as curl reads it: the name is resolved here and the proxy is given an address.
    const unsigned generation = m_generation;
    m_nameLookup = QHostInfo::lookupHost(m_host, this, [this, generation](const QHostInfo &info) {
        if (generation != m_generation)
            return;
        m_nameLookup = -1;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            fail(ErrorKind::Unresolved, info.errorString());
            return;
        }
        startSocks(info.addresses().constFirst());
    });
}

void Winsock::startSocks(const QHostAddress &server)
{
    m_socks.emplace(m_route, server.isNull() ? m_host : QString(), server, m_port);
    const Socks5Handshake::Step step = m_socks->start();
    if (!step.error.isEmpty()) {
        fail(step.error);
        return;
    }
    m_socket->write(step.send);
    if (m_socket->bytesAvailable() > 0)
        readSocksReply();
}

void Winsock::readSocksReply()
{
    if (!m_socks)
        return;  // the server's address is still being looked up
    const Socks5Handshake::Step step = m_socks->take(m_socket->readAll());
    if (!step.error.isEmpty()) {
        fail(step.error);
        return;
    }
    if (!step.send.isEmpty())
        m_socket->write(step.send);
    if (step.done) {
        m_socks.reset();
        tunnelMade();
    }
}

void Winsock::tunnelMade()
{
    if (m_tls) {
        m_phase = Phase::Handshaking;
        static_cast<QSslSocket *>(m_socket)->startClientEncryption();
    } else {
        open();
    }
}

void Winsock::onEncrypted()
{
    open();
}

void Winsock::open()
{
    m_phase = Phase::Open;
    m_connectTimer->stop();
    m_state = sckConnected;
    emit Connected();
}

void Winsock::onReadyRead()
{
    if (m_phase == Phase::Tunnelling && m_route.protocol == ProxyRoute::Protocol::Socks5)
        readSocksReply();
    else if (m_phase == Phase::Tunnelling)
        readTunnelReply();
    else if (m_phase == Phase::Open && !m_tls)
        pull();
    else if (m_phase == Phase::Open && !m_pullQueued) {
        // The TLS layer decrypts 4 KiB at a time and says so each time: the bytes are taken once
        // it has decrypted all that arrived, in one piece instead of hundreds.
        m_pullQueued = true;
        const unsigned generation = m_generation;
        QMetaObject::invokeMethod(this, [this, generation] {
            if (generation != m_generation)
                return;
            m_pullQueued = false;
            pull();
        }, Qt::QueuedConnection);
    }
}

void Winsock::readTunnelReply()
{
    // Byte by byte up to the blank line, as an answer's header is read: what follows it belongs
    // to TLS. Read at each line end, the reply has its end once its last three bytes hold one.
    char c = 0;
    bool ended = false;
    while (!ended && m_socket->bytesAvailable() > 0 && m_socket->getChar(&c)) {
        m_tunnelReply += c;
        ended = c == '\n' && HeaderReader::FindHeaderEnd(m_tunnelReply.right(3));
        if (!ended && m_tunnelReply.size() > MaxTunnelReply) {
            fail(tr("The proxy %1 gave an answer that cannot be read.").arg(m_route.name()));
            return;
        }
    }
    if (!ended)
        return;
    const auto status = HeaderReader::ParseStatus(m_tunnelReply);
    if (status && status->code == 407 && m_proxyAnswerer) {
        m_proxyChallenge = proxyAuthenticateValues(m_tunnelReply);
        if (!m_proxyChallenge.isEmpty()) {
            fail(ErrorKind::ProxySignIn, describeProxyStatus(m_tunnelReply));
            return;
        }
    }
    if (!status || status->code < 200 || status->code > 299) {
        fail(describeProxyStatus(m_tunnelReply));
        return;
    }
    if (m_socket->bytesAvailable() > 0) {
        fail(tr("The proxy %1 gave an answer that cannot be read.").arg(m_route.name()));
        return;
    }
    m_tunnelReply.clear();
    tunnelMade();
}

QString Winsock::describeProxyStatus(const QByteArray &reply) const
{
    const auto parsed = HeaderReader::ParseStatus(reply);
    if (!parsed)
        return tr("The proxy %1 gave an answer that cannot be read.").arg(m_route.name());
    const int code = parsed->code;
    const QString status = reasonPhrase(parsed->line);
    if (code == 407 && m_route.authorization.isEmpty())
        return tr("The proxy %1 asks for a user name and password (%2); they go into %3 as "
                  "http://user:password@host:port.").arg(m_route.name(), status, m_route.variable);
    if (code == 407)
        return tr("The proxy %1 did not accept the user name and password in %2 (%3).")
            .arg(m_route.name(), m_route.variable, status);
    return tr("The proxy %1 refused to connect to %2 (%3).")
        .arg(m_route.name(), QString::fromLatin1(authority(m_host, m_port)), status);
}

void Winsock::pull()
{
    if (!m_socket || m_state != sckConnected)
        return;
    if (!m_moveName.isEmpty()) {
        moveToFile();
        return;
    }
    qint64 room = ReadBufferBytes - m_pending.size();
    if (room <= 0) {
        // Full: the rest waits in the kernel, and GetData reads on once these are fetched. The
        // event says again that bytes wait, for a handler that let the last one pass.
        m_stalled = true;
        emit DataArrival(m_pending.size());
        return;
    }
    if (m_tls)
        fitTlsBuffer();
    const qint64 allowed = readAllowance();
    if (allowed <= 0) {
        waitForTokens();
        return;
    }
    room = qMin(room, allowed);
    qint64 got = 0;
    const qsizetype held = m_pending.size();
    if (m_tls) {
        const qint64 wanted = qMin(m_socket->bytesAvailable(), room);
        if (wanted > 0) {
            m_pending.resize(held + wanted);
            got = m_socket->read(m_pending.data() + held, wanted);
            m_pending.resize(held + qMax(got, qint64(0)));
            if (m_bucket && got > 0)
                m_bucket->take(got);
        }
        // What stays in the socket is read once these are fetched; no new event would say so.
        m_stalled = m_socket->bytesAvailable() > 0;
        if (m_peerGone && m_socket->bytesAvailable() == 0) {
            endOpen();
            return;
        }
    } else {
        // Read from the descriptor itself: the socket's own read takes a reset for the peer's
        // close, and only an orderly close ends a body that has no length. At least one byte is
        // asked for, so that the close is read as its end.
        const qint64 arrived = m_socket->bytesAvailable();
        const qint64 wanted = qBound(qint64(1), arrived, room);
        m_pending.resize(held + wanted);
        ssize_t n;
        do {
            n = ::recv(int(m_socket->socketDescriptor()), m_pending.data() + held, size_t(wanted), 0);
        } while (n < 0 && errno == EINTR);
        const int reason = errno;
        m_pending.resize(held + qMax(n, ssize_t(0)));
        if (m_bucket && n > 0)
            m_bucket->take(n);
        if (n > 0 && n == allowed && arrived > n) {
            // The rest waits in the kernel for the bucket, the notifier left off meanwhile.
            waitForTokens();
        } else {
            // The socket, read past, would still believe its bytes unread and stop reporting new ones.
            char none;
            m_socket->read(&none, 0);
        }
        if (n == 0) {
            // The bytes held stay readable after the end.
            endOpen();
            return;
        }
        if (n < 0) {
            if (reason != EAGAIN && reason != EWOULDBLOCK)
                cutOpen(QString::fromLocal8Bit(std::strerror(reason)));
            return;
        }
        got = n;
    }
    if (got <= 0)
        return;
    if (m_proxyStatusDue) {
        // A proxy that wants credentials says so in its status line; that answer is the proxy's,
        // not the server's, and is not passed on as if it were.
        const qsizetype lineEnd = m_pending.indexOf('\n');
        if (lineEnd < 0 && m_pending.size() < 12)
            return;
        m_proxyStatusDue = false;
        // Where the caller answers the proxy's sign-in, the 407 is its to read.
        if (const auto status = HeaderReader::ParseStatus(m_pending); status && status->code == 407 && !m_proxyAnswerer) {
            fail(describeProxyStatus(m_pending));
            return;
        }
    }
    emit DataArrival(m_pending.size());
}

bool Winsock::MoveToFile(const QString &path, qint64 offset, qint64 max)
{
    // The bytes of an encrypted connection must be decrypted on their way.
    if (!m_socket || m_state != sckConnected || m_phase != Phase::Open || m_tls || m_proxyStatusDue
        || !m_pending.isEmpty() || max <= 0 || m_socket->socketDescriptor() < 0
        || m_splice.capacity() <= 0)
        return false;
    m_moveName = QFile::encodeName(path);
    m_moveOffset = offset;
    m_moveLeft = max;
    // Bytes may be waiting already, their event gone to the caller.
    QMetaObject::invokeMethod(this, &Winsock::pull, Qt::QueuedConnection);
    return true;
}

void Winsock::shortenMove(qint64 max)
{
    if (m_moveName.isEmpty())
        return;
    m_moveLeft = qMin(m_moveLeft, qMax(max, qint64(0)));
    if (m_moveLeft > 0)
        return;
    m_moveName.clear();
    // Bytes may be waiting already, their event spent on the move; they are held for GetData.
    QMetaObject::invokeMethod(this, [this, generation = m_generation] {
        if (generation == m_generation)
            pull();
    }, Qt::QueuedConnection);
}

void Winsock::moveToFile()
{
    QTcpSocket *socket = m_socket;
    const qint64 allowed = readAllowance();
    if (allowed <= 0) {
        waitForTokens();
        return;
    }
    const qint64 wanted = qMin(m_moveLeft, allowed);
    const SocketSplice::Result r =
        m_splice.move(int(socket->socketDescriptor()), m_moveName, m_moveOffset, wanted);
    if (m_bucket)
        m_bucket->take(r.moved);
    if (r.moved > 0 && r.moved == allowed && allowed < m_moveLeft) {
        // What is left waits in the kernel for the bucket, the notifier left off meanwhile.
        waitForTokens();
    } else {
        // The socket, read past, would still believe its bytes unread and stop reporting new
        // ones; an empty read tells it they were taken.
        char none;
        socket->read(&none, 0);
    }
    if (r.fileError != 0) {
        m_moveName.clear();
        emit FileFailed(ExistingFile::reason(r.fileError));
        return;
    }
    if (r.connectionError != 0) {
        cutOpen(QString::fromLocal8Bit(std::strerror(r.connectionError)));
        return;
    }
    m_moveOffset += r.moved;
    m_moveLeft -= r.moved;
    if (m_moveLeft <= 0)
        m_moveName.clear();
    if (r.moved > 0)
        emit MovedToFile(r.moved);
    // A handler may have closed the connection.
    if (r.ended && m_socket == socket && m_state == sckConnected)
        endOpen();
}

void Winsock::setTokenBucket(TokenBucket *bucket)
{
    if (bucket == m_bucket)
        return;
    const bool waited = m_bucket && m_bucket->isWaiting(this);
    if (m_bucket)
        m_bucket->stopWaiting(this);
    m_bucket = bucket;
    // What waited for the old pace is read at the new one.
    if (waited)
        QMetaObject::invokeMethod(this, [this, generation = m_generation] {
            if (generation == m_generation)
                pull();
        }, Qt::QueuedConnection);
}

// The TLS layer reads ahead into its buffers of its own; under a limit they hold no more than a
// burst or a few records, so that what waits for the bucket waits in the kernel, where it slows
// the server.
void Winsock::fitTlsBuffer()
{
    const qint64 wanted = m_bucket && m_bucket->limited()
                              ? qBound(LimitedTlsBufferBytes, m_bucket->burst(), ReadBufferBytes)
                              : ReadBufferBytes;
    if (m_socket->readBufferSize() != wanted)
        m_socket->setReadBufferSize(wanted);
}

qint64 Winsock::readAllowance()
{
    return m_bucket ? m_bucket->allowance() : TokenBucket::Unlimited;
}

void Winsock::waitForTokens()
{
    m_bucket->waitForTokens(this, [this, generation = m_generation] {
        if (generation == m_generation)
            pull();
    });
}

void Winsock::cutOpen(const QString &why)
{
    cutOff(tr("The connection to %1 broke off (%2), so what arrived may be incomplete.").arg(m_host, why));
}

void Winsock::cutOff(const QString &message)
{
    m_state = sckClosing;
    m_connectTimer->stop();
    m_socket->disconnect(this);
    emit ConnectionCut(message);
}

void Winsock::endOpen()
{
    if (m_tls && !m_tlsClosed) {
        cutOff(tr("The secure connection to %1 was cut off before its proper end, so what "
                  "arrived may be incomplete.").arg(m_host));
        return;
    }
    m_state = sckClosing;
    m_connectTimer->stop();
    m_socket->disconnect(this);
    emit PeerClosed();
}

void Winsock::onDisconnected()
{
    if (m_state == sckClosed || m_state == sckError)
        return;
    if (m_phase != Phase::Open) {
        if (m_phase == Phase::Tunnelling)
            fail(tr("The proxy %1 closed the connection before it was made.").arg(m_route.name()));
        else if (m_tls)
            fail(tr("The server closed the connection before it was secure."));
        else
            fail(ErrorKind::Broken, tr("The connection closed before it was made."));
        return;
    }
    if (m_tls) {
        // The decrypted bytes still in the socket come first; the end follows once they are read.
        m_peerGone = true;
        pull();
        return;
    }
    // The orderly close is read in pull(); a connection gone without it proves nothing whole.
    cutOff(tr("The connection to %1 closed before its end was read, so what arrived may be incomplete.")
               .arg(m_host));
}

void Winsock::onError()
{
    const QAbstractSocket::SocketError code = m_socket->error();
    if (code == QAbstractSocket::RemoteHostClosedError) {
        // Reported by disconnected(), with or without the TLS close.
        return;
    }
    const QString reason = m_socket->errorString();
    if (m_phase == Phase::Open) {
        // A broken connection is cut off; the bytes already read stay readable.
        if (m_tls) {
            m_peerGone = true;
            pull();
            return;
        }
        cutOpen(reason);
        return;
    }
    if (m_tls && !m_sslErrors.isEmpty()) {
        // The window names the host; the reason says what is wrong with it.
        fail(tr("%1 No secure connection was made.", "%1: why, in whole sentences")
                 .arg(TlsConfiguration::describe(m_sslErrors)));
        return;
    }
    if (m_tls && code == QAbstractSocket::SslHandshakeFailedError) {
        // OpenSSL's words for a first answer that is no TLS record: what answers there speaks
        // plain text, most often http (an https URL typed for a plain server).
        if (reason.contains(QLatin1String("wrong version number")))
            fail(tr("The secure connection failed: the server did not answer in TLS. It may serve "
                    "only plain http on that port."));
        else
            fail(tr("The secure connection failed: %1").arg(reason));
        return;
    }
    if (!m_route.direct && m_phase == Phase::Connecting && !m_routesLeft.isEmpty()
        && kindOf(code) != ErrorKind::Other) {
        // The desktop named further choices: the next is tried, as its own programs do.
        tryNextRoute();
        return;
    }
    if (!m_route.direct && (m_phase == Phase::Connecting || m_phase == Phase::Tunnelling)) {
        fail(kindOf(code), tr("The proxy %1 (from %2) could not be reached: %3.").arg(m_route.name(), proxySource(), reason));
        return;
    }
    fail(kindOf(code), reason);
}

void Winsock::SendData(const QByteArray &data)
{
    if (!m_socket)
        return;
    // Every answer to a forwarded request may be the proxy's refusal, the second on a kept
    // connection as much as the first.
    if (forwardsRequests())
        m_proxyStatusDue = true;
    m_socket->write(data);
}

void Winsock::GetData(QByteArray &data)
{
    // The held bytes change places with the caller's array, whose block takes the next ones:
    // two blocks serve a whole transfer, and no byte is copied. A block the caller still shares
    // (with the hasher, until it has hashed it) stays with its holders, and a fresh one of the
    // full size is taken, so that the bytes gathering in it never move to a larger one.
    data.swap(m_pending);
    if (!m_pending.isDetached())
        m_pending = QByteArray();
    m_pending.reserve(ReadBufferBytes);
    m_pending.resize(0);
    if (std::exchange(m_stalled, false))
        QMetaObject::invokeMethod(this, &Winsock::pull, Qt::QueuedConnection);
}

qint64 Winsock::bytesAvailable() const
{
    return m_pending.size();
}

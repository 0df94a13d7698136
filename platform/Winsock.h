#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QSslError>
#include <QString>

#include "platform/Connection.h"
#include "platform/DesktopProxy.h"
#include "platform/ProxyFromEnvironment.h"
#include "platform/SocketSplice.h"
#include "platform/Socks5Handshake.h"
#include "platform/TlsConfiguration.h"
#include "platform/TokenBucket.h"

class QTcpSocket;
class QTimer;

// An event-raising TCP client: one connection at a time, events on the GUI thread.
// Each connection gets a socket of its own, so that nothing of a closed connection
// can ever reach the handlers again.
//
// It is told where to go (scheme, host, port) and decides how: plain or TLS, straight or
// through the proxy the environment names. The events are the same either way; Connected
// comes once bytes may be sent to the server (after the TLS handshake, after a proxy's tunnel).
class Winsock : public Connection
{
    Q_OBJECT
public:
    explicit Winsock(QObject *parent = nullptr);
    ~Winsock() override;

    int State() const override { return m_state; }
    void Close() override;
    int LocalPort() const { return m_localPort; }
    void setLocalPort(int port) override { m_localPort = port; }
    // host in ASCII (IDNA) form, an IPv6 address without brackets. An https destination is
    // only ever reached over TLS, verified for host.
    void Connect(Scheme scheme, const QString &host, quint16 port) override;
    using Connection::Connect;
    void SendData(const QByteArray &data) override;
    void GetData(QByteArray &data) override;
    qint64 bytesAvailable() const override;

    // Not for an encrypted connection, nor while bytes are held.
    bool MoveToFile(const QString &path, qint64 offset, qint64 max) override;
    void shortenMove(qint64 max) override;

    // A connection that is not up after this long is given up.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    // Where proxy and certificate settings are read; the process's own environment by default.
    void setEnvironment(const QProcessEnvironment &environment) { m_environment = environment; }
    // Whether the desktop's proxy settings are asked when no variable names a proxy (they are by default).
    void setDesktopProxyAsked(bool asked) { m_desktopProxyAsked = asked; }
    // A new connection set up as this one is (environment, so proxy and trust; timeout; the
    // desktop's proxy), for the connections a download adds beside this one. Whatever a transfer
    // sets per connection (its speed limit, its proxy answers) it sets on the new one itself.
    std::unique_ptr<Winsock> alike() const;

    void setTokenBucket(TokenBucket *bucket) override;
    QString proxyName() const override;
    void setProxyAnswerer(ProxyAnswerer answerer) override { m_proxyAnswerer = std::move(answerer); }
    QList<QByteArray> proxyChallenge() const override { return m_proxyChallenge; }
    QString proxySource() const override;
    bool proxyReadsRequests() const override;
    QByteArray proxyAuthorization() const override;
    ErrorKind errorKind() const override { return m_errorKind; }

private:
    enum class Phase { FindingProxy, Connecting, Tunnelling, Handshaking, Open };

    QProcessEnvironment environment() const;
    // The next of the routes to the server, made as the connection; false when none is left.
    bool connectVia(const QProcessEnvironment &env);
    void onDesktopProxies(const QList<ProxyRoute> &routes);
    void tryNextRoute();
    // Plain http through a proxy, which reads each request and forwards it.
    bool forwardsRequests() const;
    void onTcpConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void onEncrypted();
    void readTunnelReply();
    // SOCKS5: the greeting once the server's address is known (resolved here for socks5://).
    void greetSocksProxy();
    void startSocks(const QHostAddress &server);
    void readSocksReply();
    // The tunnel stands: TLS begins inside it, or plain http is sent through it.
    void tunnelMade();
    void open();
    // Ends the attempt before Connected: the connection goes and the reason is raised.
    void fail(const QString &reason);
    void fail(ErrorKind kind, const QString &reason);
    void failSoon(const QString &reason);
    // Ends an open connection: PeerClosed, or ConnectionCut for a TLS connection without its close.
    void endOpen();
    // Ends an open plain connection that broke: ConnectionCut, with the system's reason.
    void cutOpen(const QString &why);
    // Ends an open connection with ConnectionCut and the message, a whole sentence.
    void cutOff(const QString &message);
    void dropSocket();
    // Reads what has arrived into the held bytes and raises DataArrival.
    void pull();
    void moveToFile();
    void fitTlsBuffer();
    // What the bucket lets the next read take; Unlimited without one.
    qint64 readAllowance();
    // Leaves the socket unread until the bucket has tokens again: its read notifier stays off.
    void waitForTokens();
    // The proxy's refusal in words, from the reply that starts with its status line.
    QString describeProxyStatus(const QByteArray &reply) const;

    QTcpSocket *m_socket = nullptr;
    QTimer *m_connectTimer = nullptr;
    std::optional<QProcessEnvironment> m_environment;
    QString m_host;
    quint16 m_port = 0;
    bool m_tls = false;
    ProxyRoute m_route;
    QList<ProxyRoute> m_routesLeft;  // the desktop's further choices, tried when m_route cannot be reached
    DesktopProxy *m_desktopProxy = nullptr;
    bool m_desktopProxyAsked = true;
    // What the desktop chose for each destination this connection went to: asked once each.
    QHash<QString, QList<ProxyRoute>> m_desktopChoices;
    QString m_desktopDestination;  // what the desktop is being asked about
    Phase m_phase = Phase::Connecting;
    QByteArray m_tunnelReply;  // the proxy's answer to CONNECT, until its blank line
    ProxyAnswerer m_proxyAnswerer;
    QList<QByteArray> m_proxyChallenge;  // of the last tunnel's 407
    std::optional<Socks5Handshake> m_socks;  // a SOCKS5 proxy's opening, while it lasts
    int m_nameLookup = -1;  // the server's name resolved here for a socks5:// proxy
    std::optional<TlsConfiguration> m_trust;  // what the TLS connection accepts
    QList<ChainError> m_sslErrors;
    // The answer to a request forwarded by the proxy: its status line is looked at before the
    // bytes go on, for a 407 that is the proxy's and not the server's.
    bool m_proxyStatusDue = false;
    bool m_tlsClosed = false;  // the server ended TLS properly
    bool m_peerGone = false;  // a TLS connection closed; what it holds is still being read
    bool m_pullQueued = false;  // a read of the decrypted bytes is on its way
    unsigned m_generation = 0;  // counts connections, so that a late report of an old one is dropped
    QByteArray m_pending;  // arrived and not yet fetched
    bool m_stalled = false;  // m_pending is full and bytes wait in the kernel
    int m_state = sckClosed;
    ErrorKind m_errorKind = ErrorKind::Other;
    int m_localPort = 0;
    int m_connectTimeoutMs = 30000;
    SocketSplice m_splice;
    TokenBucket *m_bucket = nullptr;
    QByteArray m_moveName;  // the file MoveToFile fills; empty while bytes are held for GetData
    qint64 m_moveOffset = 0;
    qint64 m_moveLeft = 0;
};

#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// What a transfer needs of a connection to its server: one connection at a time, events on the
// GUI thread. Winsock is the program's; tests and the fuzzer pass in connections of their own.
class TokenBucket;

class Connection : public QObject
{
    Q_OBJECT
public:
    // Values of State, after the socket control Winsock stands in for. 0 alone means closed: no
    // connection and none pending.
    enum StateValue : int {
        sckClosed = 0,
        sckOpen = 1,
        sckResolvingHost = 4,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };

    enum class Scheme { Http, Https };
    // What the last Error was, as far as asking again a moment later may fare better.
    enum class ErrorKind {
        Other,       // lasting: a certificate, TLS, a proxy's refusal, a bad address
        Refused,     // nothing listens at the port
        Unresolved,  // the name did not resolve
        TimedOut,    // no connection in time
        Broken,      // the connection broke
        ProxySignIn, // the proxy asks for a password (407) that an answerer may give: proxyChallenge()
    };

    using QObject::QObject;
    ~Connection() override;

    virtual int State() const = 0;
    // State is 0 when it returns, and the connection raises no further events.
    virtual void Close() = 0;
    virtual void setLocalPort(int port);
    // Returns at once; Connected or Error follows.
    virtual void Connect(Scheme scheme, const QString &host, quint16 port) = 0;
    void Connect(const QString &host, quint16 port) { Connect(Scheme::Http, host, port); }
    virtual void SendData(const QByteArray &data) = 0;
    // Hands over every byte that arrived since the last call.
    virtual void GetData(QByteArray &data) = 0;
    virtual qint64 bytesAvailable() const = 0;
    // From now on the bytes that arrive go straight into the existing file at the offset, past
    // the program's memory, until max of them have; MovedToFile says how many came each time,
    // and later bytes are held for GetData again. False, and nothing changes, when this
    // connection cannot; then GetData goes on bringing them.
    virtual bool MoveToFile(const QString &path, qint64 offset, qint64 max);
    // The move that MoveToFile began puts at most max more bytes into the file from now on (0
    // ends it); later bytes are held for GetData, as past its own max. Another connection may
    // have taken the rest of its range. Nothing happens where no move is on.
    virtual void shortenMove(qint64 max);
    // The pace this connection reads at, from now on, also across its later connections: it reads
    // no more than the bucket allows, and none of what waits meanwhile. None: as fast as it comes.
    // The bucket must outlive its use here.
    virtual void setTokenBucket(TokenBucket *bucket);
    virtual ErrorKind errorKind() const;
    // The proxy the last connection went through, "host:port"; empty when it went direct.
    virtual QString proxyName() const;
    // Where that proxy was named ("http_proxy", "the desktop's settings"); empty when direct.
    virtual QString proxySource() const;
    // True when the proxy reads plain http requests itself (and wants the whole URL in them);
    // a tunnel through CONNECT or SOCKS carries the server's own request.
    virtual bool proxyReadsRequests() const;
    // The Proxy-Authorization value ("Basic ...") of a proxy that forwards plain http requests
    // over this connection: each request to it carries it. Empty when it went direct, through a
    // tunnel (whose CONNECT carried it), or to a proxy named without credentials.
    virtual QByteArray proxyAuthorization() const;
    // Who answers a proxy's request for a password (407) itself. Once set, a forwarded request's
    // 407 reaches the caller as the answer it is, and a tunnel's ends the connection with
    // ErrorKind::ProxySignIn, its Proxy-Authenticate values in proxyChallenge(). A CONNECT carries
    // what the answerer gives for it (the proxy's name, "CONNECT" and the authority), else the
    // proxy variable's credentials.
    using ProxyAnswerer = std::function<QByteArray(const QString &proxy, const QByteArray &method,
                                                   const QByteArray &uri)>;
    virtual void setProxyAnswerer(ProxyAnswerer answerer);
    // The Proxy-Authenticate values of the tunnel's 407 that ended the last connection.
    virtual QList<QByteArray> proxyChallenge() const;

signals:
    void Connected();
    void DataArrival(qint64 bytesTotal);
    // The peer ended the connection in order (a TCP close read as such, and for TLS its
    // close_notify); the bytes held stay readable.
    void PeerClosed();
    // The connection broke after it was open (a reset, an error), or a TLS connection ended
    // without the TLS close that proves nothing was cut off: whatever arrived may be short. The bytes held stay readable, as after PeerClosed; a body
    // whose length was announced and has fully arrived is still whole.
    void ConnectionCut(const QString &reason);
    // Bytes that MoveToFile put into the file; raised in place of DataArrival.
    void MovedToFile(qint64 bytes);
    // The file that MoveToFile fills could not be written; nothing more goes into it.
    void FileFailed(const QString &reason);
    // The connection could not be made, or broke; the reason is readable text.
    void Error(const QString &reason);
};

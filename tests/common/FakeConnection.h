#pragma once

#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Connection.h"

// A connection driven by hand: Connect stands at once, deliver() brings bytes as they would
// arrive, closeByPeer() ends them. Once closed, nothing more arrives.
class FakeConnection : public Connection
{
public:
    int State() const override { return m_state; }
    void Close() override
    {
        m_state = sckClosed;
        m_pending.clear();
    }
    using Connection::Connect;
    void Connect(Scheme, const QString &toHost, quint16 toPort) override
    {
        host = toHost;
        port = toPort;
        ++connects;
        m_state = sckConnected;
        emit Connected();
    }
    void SendData(const QByteArray &data) override { sent.append(data); }
    void GetData(QByteArray &data) override { data = std::exchange(m_pending, QByteArray()); }
    qint64 bytesAvailable() const override { return m_pending.size(); }
    QString proxyName() const override { return proxy; }
    QByteArray proxyAuthorization() const override { return authorization; }
    ErrorKind errorKind() const override { return m_errorKind; }

    void deliver(const QByteArray &bytes)
    {
        if (m_state != sckConnected)
            return;
        m_pending += bytes;
        emit DataArrival(m_pending.size());
    }
    void closeByPeer()
    {
        if (m_state != sckConnected)
            return;
        m_state = sckClosing;
        emit PeerClosed();
    }
    // The end of a secure connection without the close that proves its bytes whole.
    void cutByPeer(const QString &reason)
    {
        if (m_state != sckConnected)
            return;
        m_state = sckClosing;
        emit ConnectionCut(reason);
    }

    // The connection fails as Winsock fails: Error with its kind.
    void failWith(ErrorKind kind, const QString &reason)
    {
        m_state = sckError;
        m_pending.clear();
        m_errorKind = kind;
        emit Error(reason);
    }

    QString host;
    quint16 port = 0;
    int connects = 0;
    QString proxy;  // the proxy the connection goes through, "host:port"; empty: direct
    QByteArray authorization;  // what proxyAuthorization() says
    QList<QByteArray> sent;  // one request per connection

private:
    int m_state = sckClosed;
    QByteArray m_pending;
    ErrorKind m_errorKind = ErrorKind::Other;
};

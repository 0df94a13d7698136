#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpSocket;
class QTimer;

// An event-raising TCP client: one connection at a time, events on the GUI thread.
// Each connection gets a socket of its own, so that nothing of a closed connection
// can ever reach the handlers again.
class Winsock : public QObject
{
    Q_OBJECT
public:
    // Values of State, after the control this stands in for.
    enum StateValue : int {
        sckClosed = 0,
        sckOpen = 1,
        sckResolvingHost = 4,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };

    explicit Winsock(QObject *parent = nullptr);
    ~Winsock() override;

    int State() const { return m_state; }
    void Close();
    int LocalPort() const { return m_localPort; }
    void setLocalPort(int port) { m_localPort = port; }
    void Connect(const QString &host, quint16 port);
    void SendData(const QByteArray &data);
    void GetData(QByteArray &data);
    qint64 bytesAvailable() const;

    // A connection that is not up after this long is given up.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

signals:
    void Connected();
    void DataArrival(qint64 bytesTotal);
    void PeerClosed();
    // The connection could not be made, or broke; the reason is readable text.
    void Error(const QString &reason);

private:
    void onError();
    void dropSocket();
    // Reads what has arrived into the held bytes and raises DataArrival.
    void pull();

    QTcpSocket *m_socket = nullptr;
    QTimer *m_connectTimer = nullptr;
    QByteArray m_pending;  // arrived and not yet fetched
    bool m_stalled = false;  // m_pending is full and bytes wait in the kernel
    int m_state = sckClosed;
    int m_localPort = 0;
    int m_connectTimeoutMs = 30000;
};

#include "platform/Winsock.h"

#include <sys/socket.h>

#include <QTcpSocket>
#include <QTimer>

namespace {

// What one connection may hold unread: a fast server cannot fill memory, and memory does not
// depend on how much the server sends or how fast.
constexpr qint64 ReadBufferBytes = 1024 * 1024;

// A connection starts with a small receive window, which the kernel widens only once the reader
// falls behind the sender. A reader as quick as this one can keep it small for the whole
// transfer and get the body in thousands of small pieces, each costing an event and a write.
// Asking for a low-water mark of one read buffer makes the kernel widen the window to hold it
// at once, and leaves the widening automatic from there; the mark then goes back to one byte,
// so that every byte is still reported as soon as it arrives.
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

}

Winsock::Winsock(QObject *parent)
    : QObject(parent)
    , m_connectTimer(new QTimer(this))
{
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        dropSocket();
        m_state = sckError;
        emit Error(tr("The connection timed out."));
    });
}

Winsock::~Winsock()
{
    dropSocket();
}

void Winsock::dropSocket()
{
    m_connectTimer->stop();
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

void Winsock::Connect(const QString &host, quint16 port)
{
    dropSocket();
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(ReadBufferBytes);
    QTcpSocket *socket = m_socket;
    connect(socket, &QTcpSocket::hostFound, this, [this] { m_state = sckConnecting; });
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        widenReceiveWindow(socket);
        m_connectTimer->stop();
        m_state = sckConnected;
        emit Connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        emit DataArrival(socket->bytesAvailable());
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (m_state != sckClosed && m_state != sckError) {
            m_state = sckClosing;
            emit PeerClosed();
        }
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { onError(); });
    m_state = sckResolvingHost;
    if (m_connectTimeoutMs > 0)
        m_connectTimer->start(m_connectTimeoutMs);
    if (m_localPort > 0)
        socket->bind(QHostAddress::Any, quint16(m_localPort));
    socket->connectToHost(host, port);
}

void Winsock::onError()
{
    const QAbstractSocket::SocketError code = m_socket->error();
    if (code == QAbstractSocket::RemoteHostClosedError)
        return; // reported by disconnected() as a peer close
    const bool wasConnected = m_state == sckConnected || m_state == sckClosing;
    const QString reason = m_socket->errorString();
    m_connectTimer->stop();
    if (wasConnected) {
        // A broken connection ends like a closed one; the bytes already read stay readable.
        m_state = sckClosing;
        m_socket->disconnect(this);
        emit PeerClosed();
        return;
    }
    m_state = sckError;
    emit Error(reason);
}

void Winsock::SendData(const QByteArray &data)
{
    if (m_socket)
        m_socket->write(data);
}

void Winsock::GetData(QByteArray &data)
{
    // Read into the caller's array: it keeps its capacity from chunk to chunk, so a transfer
    // fills one block again and again rather than a fresh one per chunk.
    const qint64 available = m_socket ? m_socket->bytesAvailable() : 0;
    data.resize(available);
    const qint64 got = available > 0 ? m_socket->read(data.data(), available) : 0;
    data.resize(qMax(got, qint64(0)));
}

qint64 Winsock::bytesAvailable() const
{
    return m_socket ? m_socket->bytesAvailable() : 0;
}

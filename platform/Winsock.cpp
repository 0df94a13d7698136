#include "platform/Winsock.h"

#include <sys/socket.h>

#include <utility>

#include <QTcpSocket>
#include <QTimer>

namespace {

// What one connection may hold unfetched: a fast server cannot fill memory, and memory does not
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
    m_pending.clear();
    m_stalled = false;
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
    QTcpSocket *socket = m_socket;
    connect(socket, &QTcpSocket::hostFound, this, [this] { m_state = sckConnecting; });
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        widenReceiveWindow(socket);
        m_connectTimer->stop();
        m_state = sckConnected;
        emit Connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, &Winsock::pull);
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
    // Unbuffered: the bytes go from the kernel straight into the block that GetData hands over,
    // rather than through the socket's own buffer and a copy out of it.
    socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void Winsock::pull()
{
    if (!m_socket || m_state != sckConnected)
        return;
    const qint64 room = ReadBufferBytes - m_pending.size();
    if (room <= 0) {
        // Full: the rest waits in the kernel, and GetData reads on once these are fetched. The
        // event says again that bytes wait, for a handler that let the last one pass.
        m_stalled = true;
        emit DataArrival(m_pending.size());
        return;
    }
    // At least one byte is asked for, so that the close of the connection is read as its end.
    const qint64 wanted = qBound(qint64(1), m_socket->bytesAvailable(), room);
    const qsizetype held = m_pending.size();
    m_pending.resize(held + wanted);
    const qint64 got = m_socket->read(m_pending.data() + held, wanted);
    m_pending.resize(held + qMax(got, qint64(0)));
    if (got < 0) {
        // The peer closed or the connection broke; unbuffered reads say so only here. Either
        // ends like a close, and the bytes held stay readable.
        m_state = sckClosing;
        m_connectTimer->stop();
        m_socket->disconnect(this);
        emit PeerClosed();
        return;
    }
    if (got > 0)
        emit DataArrival(m_pending.size());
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
    // The held bytes change places with the caller's array, whose block takes the next ones:
    // two blocks serve a whole transfer, and no byte is copied.
    data.swap(m_pending);
    m_pending.resize(0);
    if (std::exchange(m_stalled, false))
        QMetaObject::invokeMethod(this, &Winsock::pull, Qt::QueuedConnection);
}

qint64 Winsock::bytesAvailable() const
{
    return m_pending.size();
}

/*
 * Relays each accepted connection over a pair of sockets joined by a Link, and breaks it at a
 * chosen byte. accept() gives the link its fault and wires the signals; fromProgram() records the
 * request and forwards or answers it; fromServer() counts the bytes going back and strikes once
 * the limit is reached. After that, struck stops traffic in both directions. The link lives until
 * the program's socket disconnects, when endLink() frees it, or until the relay is destroyed.
 */
#include "common/FaultRelay.h"

#include <sys/socket.h>

#include <QTcpSocket>

struct FaultRelay::Link
{
    QTcpSocket *program = nullptr;
    QTcpSocket *server = nullptr;  // none for an Answer
    Fault fault;
    QByteArray request;     // the program's bytes up to the first blank line
    QByteArray toServer;    // the program's bytes held until the server's connection stands
    QByteArray headerSeen;  // the server's bytes until its blank line, for a fault counted from the body
    qint64 passed = 0;      // the server's bytes passed to the program
    qint64 limit = -1;      // where the fault strikes; -1 while the server's header has no end yet
    bool struck = false;
};

FaultRelay::Fault FaultRelay::Fault::busy(const QByteArray &retryAfter, const QByteArray &date)
{
    return reply("HTTP/1.1 503 Service Unavailable\r\nRetry-After: " + retryAfter + "\r\n"
                 + (date.isEmpty() ? QByteArray() : "Date: " + date + "\r\n")
                 + "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

FaultRelay::FaultRelay(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FaultRelay::accept);
}

FaultRelay::~FaultRelay()
{
    // The sockets outlive this body, as they belong to m_server and to this object. Their signals
    // must be cut first, or a late disconnected would reach a deleted link.
    for (Link *link : std::as_const(m_links)) {
        link->program->disconnect(this);
        if (link->server)
            link->server->disconnect(this);
        delete link;
    }
}

bool FaultRelay::start(const QString &host, quint16 port)
{
    m_host = host;
    m_upstreamPort = port;
    // Port 0 means that no port is held; passing it on to listen() would let the system pick one
    // that nothing keeps.
    if (m_held.port() == 0 || !m_server.listen(QHostAddress::LocalHost, m_held.port()))
        return false;
    m_port = m_server.serverPort();
    return true;
}

QString FaultRelay::hostName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool FaultRelay::setRefusing(bool refusing)
{
    // Only the listener closes: links already accepted go on, and m_held keeps the port bound for
    // the later listen().
    if (refusing) {
        m_server.close();
        return true;
    }
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

void FaultRelay::accept()
{
    while (QTcpSocket *program = m_server.nextPendingConnection()) {
        ++connections;
        auto *link = new Link;
        link->program = program;
        if (!m_faults.isEmpty())
            link->fault = m_faults.takeFirst();
        // A limit counted from the first byte is known now; one counted from the body stays -1
        // until fromServer() finds the blank line.
        if (!link->fault.fromBody)
            link->limit = link->fault.after;
        m_links.append(link);
        connect(program, &QTcpSocket::readyRead, this, [this, link] { fromProgram(link); });
        connect(program, &QTcpSocket::disconnected, this, [this, link] { endLink(link); });
        if (link->fault.kind == Fault::Answer)
            continue;
        // Connecting takes time, so what the program sends meanwhile waits in toServer and is
        // written when connected arrives.
        link->server = new QTcpSocket(this);
        connect(link->server, &QTcpSocket::connected, this, [link] {
            link->server->write(std::exchange(link->toServer, QByteArray()));
        });
        connect(link->server, &QTcpSocket::readyRead, this, [this, link] { fromServer(link); });
        // The server's end, or its failure, ends the program's side as an orderly close.
        auto serverGone = [this, link] {
            if (link->struck)
                return;
            fromServer(link);
            if (!link->struck)
                link->program->disconnectFromHost();
        };
        connect(link->server, &QTcpSocket::disconnected, this, serverGone);
        connect(link->server, &QTcpSocket::errorOccurred, this, serverGone);
        link->server->connectToHost(m_host, m_upstreamPort);
    }
}

void FaultRelay::fromProgram(Link *link)
{
    const QByteArray bytes = link->program->readAll();
    // Only the first request is recorded, cut after its blank line, which may arrive over several
    // reads. The bytes forwarded below are the untouched ones just read.
    if (!link->request.contains("\r\n\r\n")) {
        link->request += bytes;
        const qsizetype end = link->request.indexOf("\r\n\r\n");
        if (end >= 0) {
            link->request.truncate(end + 4);
            requests.append(link->request);
            if (link->fault.kind == Fault::Answer && !link->struck) {
                link->struck = true;
                link->program->write(link->fault.answer);
                link->program->disconnectFromHost();
                emit faultInjected(Fault::Answer);
                return;
            }
        }
    }
    // The bytes were read above all the same, so a stalled connection keeps draining what the
    // program sends and merely drops it.
    if (!link->server || link->struck)
        return;
    if (link->server->state() == QAbstractSocket::ConnectedState)
        link->server->write(bytes);
    else
        link->toServer += bytes;
}

void FaultRelay::fromServer(Link *link)
{
    if (!link->server || link->struck)
        return;
    QByteArray bytes = link->server->readAll();
    if (link->fault.kind != Fault::Pass && link->limit < 0) {
        const qsizetype scanned = link->headerSeen.size();
        link->headerSeen += bytes;
        // The blank line may be split between two reads, with at most three of its four bytes in
        // the earlier one, so the search steps back by three.
        const qsizetype end = link->headerSeen.indexOf("\r\n\r\n", std::max<qsizetype>(scanned - 3, 0));
        // Example: a 100-byte header, after = 10, and a first read of 60 bytes. The second read
        // finds end = 96, so the limit is 60 + (100 - 60) + 10 = 110, and 50 of its bytes still
        // pass.
        if (end >= 0)
            link->limit = link->passed + (end + 4 - scanned) + link->fault.after;
    }
    if (link->fault.kind != Fault::Pass && link->limit >= 0)
        bytes.truncate(std::max<qint64>(link->limit - link->passed, 0));
    link->program->write(bytes);
    link->passed += bytes.size();
    bytesFromServer += bytes.size();
    if (link->fault.kind == Fault::Pass || link->limit < 0 || link->passed < link->limit)
        return;

    // The signals are cut before abort(), so that dropping the server's side is not taken for the
    // server closing and does not close the program's side too.
    link->struck = true;
    link->server->disconnect(this);
    link->server->abort();
    // Closing may end the link at once: nothing of it is read after the switch.
    QTcpSocket *program = link->program;
    const Fault::Kind kind = link->fault.kind;
    switch (kind) {
    case Fault::CutWithFin:
        program->disconnectFromHost();
        break;
    case Fault::CutWithReset: {
        // Once the bytes are with the kernel, a zero linger time makes the close a reset.
        auto reset = [program] {
            if (program->bytesToWrite() > 0)
                return;
            const linger off{1, 0};
            ::setsockopt(int(program->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
            program->abort();
        };
        // abort() throws away what Qt still buffers, so the reset waits for bytesWritten until the
        // buffer is empty. The direct call serves a buffer that is empty already.
        connect(program, &QTcpSocket::bytesWritten, this, reset);
        program->flush();
        reset();
        break;
    }
    // Only Stall comes here: the program's socket stays open and silent.
    default:
        break;
    }
    emit faultInjected(kind);
}

void FaultRelay::endLink(Link *link)
{
    // A link no longer in the list has been ended already, and its pointer must not be followed.
    if (!m_links.removeOne(link))
        return;
    link->program->disconnect(this);
    // This runs inside a signal of that very socket, so its deletion has to wait for the event
    // loop.
    link->program->deleteLater();
    if (link->server) {
        link->server->disconnect(this);
        link->server->abort();
        link->server->deleteLater();
    }
    delete link;
}

/*
 * Plays scripted HTTP replies over a loopback socket, so that a test decides how an answer is
 * split, delayed and ended. Each accepted connection, plain or TLS, goes to serve(), which gathers
 * bytes up to a blank line, asks the current responder for a Reply and plays its steps from the
 * event loop. What a connection needs between events lives in shared objects held by its lambdas.
 * The static functions build replies and responders to pass to setReply() and setResponder().
 * Addresses carry the listening port, so hostName() and url() are of use only after start().
 */
#include "common/ScriptedServer.h"

#include <sys/socket.h>

#include <functional>
#include <memory>

#include <QPointer>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

ScriptedServer::ScriptedServer(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection())
            serve(socket);
    });
}

bool ScriptedServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

bool ScriptedServer::useTls(const QString &certificateFile, const QString &keyFile)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile);
    QFile key(keyFile);
    if (chain.isEmpty() || !key.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    // The key is read as an elliptic-curve key in PEM form; a key of another kind comes out null
    // and makes the call return false.
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (tls.privateKey().isNull())
        return false;
    // Stored only once both files have loaded, so a failed call leaves the server speaking as it
    // did before.
    m_tls = tls;
    return true;
}

void ScriptedServer::incomingConnection(qintptr descriptor)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The certificate and key must be in place before startServerEncryption() begins the
    // handshake. Queued like a plain socket, this one also reaches serve(), which then reads and
    // writes decrypted bytes.
    socket->setSslConfiguration(*m_tls);
    addPendingConnection(socket);
    socket->startServerEncryption();
}

QString ScriptedServer::hostName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QString ScriptedServer::url(const QString &path) const
{
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + hostName() + path;
}

void ScriptedServer::setReply(const Reply &reply)
{
    // The reply is copied into the responder, so every request gets the same one until another is
    // set.
    m_responder = [reply](const QByteArray &) { return reply; };
}

void ScriptedServer::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

void ScriptedServer::serve(QTcpSocket *socket)
{
    // A connection answers one request at a time; a reply that keeps it open lets the next
    // request on it be answered, as an HTTP/1.1 server does.
    struct Exchange
    {
        QByteArray received;
        bool busy = false;    // a reply is being played
        bool played = false;  // a reply was played to its end
    };
    // Shared by the lambdas below, because the exchange outlasts this call.
    auto state = std::make_shared<Exchange>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::disconnected, this, [this, state] {
        if (!state->played)
            ++closedByClient;
    });
    // The reader is called both when bytes arrive and when a kept-open reply ends. It knows itself
    // only through nextRef: a strong pointer inside its own closure would form a cycle and never
    // be freed.
    auto next = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> nextRef = next;
    QPointer<QTcpSocket> guard(socket);
    *next = [this, guard, state, nextRef] {
        // While a reply is played, further requests wait in received; the end of a StayOpen reply
        // calls the reader again to take them up.
        if (!guard || state->busy)
            return;
        const qsizetype end = state->received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The four bytes of the blank line stay with the request: "GET / HTTP/1.1" ends at 14, so
        // 18 bytes are taken. The responders' patterns rely on this, as they expect a line end
        // after the last header too. A body is not looked for; what follows counts as the next
        // request.
        const QByteArray request = state->received.left(end + 4);
        state->received.remove(0, end + 4);
        state->busy = true;
        requests.append(request);
        // With no responder set, the empty Reply has no steps and End::Close, so the connection
        // closes without an answer.
        const Reply reply = m_responder ? m_responder(request) : Reply{};
        // Play the steps one after another, each after its delay. The player holds itself only
        // weakly: a pending step keeps it, so it goes with the last step or with the socket.
        auto play = std::make_shared<std::function<void(int)>>();
        const std::weak_ptr<std::function<void(int)>> self = play;
        *play = [guard, reply, self, state, nextRef](int i) {
            if (!guard)
                return;
            if (i == reply.steps.size()) {
                // Set before the socket is closed below, so that the disconnected signal this
                // causes is not counted in closedByClient.
                state->played = true;
                if (reply.end == End::Close) {
                    // Closes only after the bytes still waiting in the socket have been written,
                    // whereas abort() drops them.
                    guard->disconnectFromHost();
                } else if (reply.end == End::Reset) {
                    // A zero linger time makes close() send RST instead of FIN.
                    const linger off{1, 0};
                    ::setsockopt(int(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off,
                                 sizeof off);
                    guard->abort();
                } else if (const auto again = nextRef.lock()) {
                    state->busy = false;
                    (*again)();
                }
                return;
            }
            // Locking self here gives the pending step a strong hold on the player, which would
            // otherwise die when the reader returns. The socket is the timer's context, so its end
            // discards the step and the player with it.
            auto write = [guard, reply, play = self.lock(), i] {
                if (!guard)
                    return;
                guard->write(reply.steps[i].bytes);
                // Hands the bytes to the system now, so that they do not wait in Qt's buffer and
                // merge with the next step.
                guard->flush();
                (*play)(i + 1);
            };
            if (reply.steps[i].delayMs > 0)
                QTimer::singleShot(reply.steps[i].delayMs, guard, write);
            else
                write();
        };
        (*play)(0);
    };
    // The socket keeps the request reader as long as it lives.
    connect(socket, &QTcpSocket::readyRead, this, [socket, state, next] {
        state->received += socket->readAll();
        (*next)();
    });
}

ScriptedServer::Reply ScriptedServer::whole(const QByteArray &bytes, End end)
{
    return Reply{{Step{bytes, 0}}, end};
}

ScriptedServer::Reply ScriptedServer::cut(const QByteArray &bytes, const QList<qsizetype> &offsets,
                                          int delayMs, End end)
{
    // Offsets count from the start of bytes and must ascend. "abcdef" cut at 2 and 4 gives "ab" at
    // once, then "cd" and "ef", each after delayMs; with no offsets the whole goes out in one step
    // without delay.
    Reply reply;
    reply.end = end;
    qsizetype from = 0;
    for (qsizetype at : offsets) {
        reply.steps.append(Step{bytes.mid(from, at - from), reply.steps.isEmpty() ? 0 : delayMs});
        from = at;
    }
    reply.steps.append(Step{bytes.mid(from), reply.steps.isEmpty() ? 0 : delayMs});
    return reply;
}

QByteArray ScriptedServer::response200(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

ScriptedServer::Responder ScriptedServer::fileResponder(const QByteArray &content, bool honourRanges)
{
    return [content, honourRanges](const QByteArray &request) {
        // Only an open-ended range matches; "bytes=0-3" does not and gets the whole content with
        // 200.
        static const QRegularExpression range(QStringLiteral("\r\nRange: bytes=(\\d+)-\r\n"));
        const auto m = range.match(QString::fromLatin1(request));
        if (!honourRanges || !m.hasMatch())
            return whole(response200(content));
        const qint64 from = m.captured(1).toLongLong();
        if (from >= content.size())
            return whole("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */"
                         + QByteArray::number(content.size()) + "\r\nContent-Length: 0\r\n\r\n");
        // For 10 bytes and "bytes=4-", part holds 6 bytes and the header says 4-9/10. A start of
        // 10 was already refused with 416, which also keeps size() - 1 from falling below from.
        const QByteArray part = content.mid(from);
        return whole("HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Range: bytes " + QByteArray::number(from) + "-"
                     + QByteArray::number(content.size() - 1) + "/"
                     + QByteArray::number(content.size()) + "\r\nContent-Length: "
                     + QByteArray::number(part.size()) + "\r\n\r\n" + part);
    };
}

ScriptedServer::Responder ScriptedServer::versionResponder(const QByteArray &content,
                                                           const QByteArray &validatorFields,
                                                           bool honourIfRange)
{
    return [content, validatorFields, honourIfRange](const QByteArray &request) {
        static const QRegularExpression range(QStringLiteral("\r\nRange: bytes=(\\d+)-\r\n"));
        static const QRegularExpression ifRange(QStringLiteral("\r\nIf-Range: ([^\r]*)\r\n"));
        static const QRegularExpression validator(QStringLiteral("(?:ETag|Last-Modified): ([^\r]*)\r\n"));
        const QString text = QString::fromLatin1(request);
        const auto rangeMatch = range.match(text);
        const auto ifRangeMatch = ifRange.match(text);
        // Without an If-Range, or when it is to be ignored, the range is granted unchecked.
        bool sameVersion = true;
        if (honourIfRange && ifRangeMatch.hasMatch()) {
            // Compared as nginx does: byte for byte with this version's ETag or date.
            sameVersion = false;
            // One match among the validator fields is enough, so a client may send back either the
            // ETag or the date. With no fields nothing matches, and the whole file is sent.
            for (auto it = validator.globalMatch(QString::fromLatin1(validatorFields)); it.hasNext();) {
                if (it.next().captured(1) == ifRangeMatch.captured(1))
                    sameVersion = true;
            }
        }
        // The fields are spliced in as they stand, so validatorFields must be empty or end with a
        // line break.
        const QByteArray type = "Content-Type: application/octet-stream\r\n" + validatorFields;
        if (!rangeMatch.hasMatch() || !sameVersion)
            return whole("HTTP/1.1 200 OK\r\n" + type + "Content-Length: "
                         + QByteArray::number(content.size()) + "\r\n\r\n" + content);
        const qint64 from = rangeMatch.captured(1).toLongLong();
        if (from >= content.size())
            return whole("HTTP/1.1 416 Range Not Satisfiable\r\n" + validatorFields
                         + "Content-Range: bytes */" + QByteArray::number(content.size())
                         + "\r\nContent-Length: 0\r\n\r\n");
        const QByteArray part = content.mid(from);
        return whole("HTTP/1.1 206 Partial Content\r\n" + type + "Content-Range: bytes "
                     + QByteArray::number(from) + "-" + QByteArray::number(content.size() - 1) + "/"
                     + QByteArray::number(content.size()) + "\r\nContent-Length: "
                     + QByteArray::number(part.size()) + "\r\n\r\n" + part);
    };
}

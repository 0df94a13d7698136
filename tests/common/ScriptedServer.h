#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

// A loopback HTTP peer for tests: keeps each request (up to its blank line) and answers it
// with chosen bytes in chosen pieces, with pauses, then closes, resets or stays open, ready for
// the next request on the same connection.
class ScriptedServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Step
    {
        QByteArray bytes;
        int delayMs = 0;  // before these bytes are written
    };
    enum class End { Close, Reset, StayOpen };
    struct Reply
    {
        QList<Step> steps;
        End end = End::Close;
    };
    using Responder = std::function<Reply(const QByteArray &request)>;

    explicit ScriptedServer(QObject *parent = nullptr);

    // Listens on a free port of 127.0.0.1.
    bool start();
    // Speaks TLS with this certificate and key (PEM files) on every connection after the call.
    bool useTls(const QString &certificateFile, const QString &keyFile);
    // "127.0.0.1:port", as it stands in a URL.
    QString hostName() const;
    // "http://" or, with TLS, "https://", then the host name and the path.
    QString url(const QString &path) const;

    void setReply(const Reply &reply);
    void setResponder(Responder responder);

    QList<QByteArray> requests;
    // Connections the client closed before their reply was played to its end: the sign that a
    // program dropped a connection, after which nothing more of it can arrive.
    int closedByClient = 0;

    // The bytes in one piece, or cut at the given offsets.
    static Reply whole(const QByteArray &bytes, End end = End::Close);
    static Reply cut(const QByteArray &bytes, const QList<qsizetype> &offsets, int delayMs = 20,
                     End end = End::Close);
    // "HTTP/1.1 200 OK", Content-Type and Content-Length, blank line, body.
    static QByteArray response200(const QByteArray &body);
    // Serves content, honouring an open-ended "Range: bytes=N-" with a 206 when asked to.
    static Responder fileResponder(const QByteArray &content, bool honourRanges = true);
    // Serves one version of a file with its validator fields ("ETag: ...\r\nLast-Modified: ...\r\n")
    // in every answer. A range is granted unless an If-Range names another version, which gets
    // the whole file with 200; a server that ignores If-Range grants every range.
    static Responder versionResponder(const QByteArray &content, const QByteArray &validatorFields,
                                      bool honourIfRange = true);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(class QTcpSocket *socket);

    std::optional<QSslConfiguration> m_tls;

    Responder m_responder;
};

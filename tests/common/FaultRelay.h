#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include "common/HeldPort.h"

class QTcpSocket;

// A TCP relay on a free port of 127.0.0.1, placed between the program and a server (nginx, the
// scripted server, squid's way out): it passes the bytes both ways and injects the faults a
// network and a server bring. Each new connection meets the next fault in the queue; once the
// queue is empty connections pass untouched. It sees bytes, not meaning: over TLS the counts
// are of encrypted bytes.
class FaultRelay : public QObject
{
    Q_OBJECT
public:
    struct Fault
    {
        enum Kind {
            Pass,         // relayed untouched
            CutWithFin,   // ended by an orderly close after the bytes
            CutWithReset, // ended by a reset after the bytes
            Stall,        // held open and silent after the bytes, until the program closes it
            Answer,       // the server is never asked: answer is sent, then the connection closes
        };
        Kind kind = Pass;
        // How many of the server's bytes reach the program first; counted from the end of the
        // server's header (its blank line) when fromBody is set.
        qint64 after = 0;
        bool fromBody = false;
        QByteArray answer;

        static Fault cut(qint64 after, bool fromBody = false) { return {CutWithFin, after, fromBody, {}}; }
        static Fault reset(qint64 after, bool fromBody = false) { return {CutWithReset, after, fromBody, {}}; }
        static Fault stall(qint64 after, bool fromBody = false) { return {Stall, after, fromBody, {}}; }
        static Fault reply(const QByteArray &bytes) { return {Answer, 0, false, bytes}; }
        // "503 Service Unavailable" with the Retry-After field's value, and a Date field when given.
        static Fault busy(const QByteArray &retryAfter, const QByteArray &date = {});
    };

    explicit FaultRelay(QObject *parent = nullptr);
    ~FaultRelay() override;

    // Relays to host:port (an address); listens on a free port.
    bool start(const QString &host, quint16 port);
    quint16 port() const { return m_port; }
    // "127.0.0.1:port", as it stands in a URL.
    QString hostName() const;

    void addFault(const Fault &fault) { m_faults.append(fault); }
    int faultsLeft() const { return int(m_faults.size()); }
    // While refusing, the port is closed and connections to it are refused; it stays held, so
    // that no other program takes it meanwhile. False when it could not be listened on again.
    bool setRefusing(bool refusing);

    // Each connection's first request, up to its blank line, in order (plain http only).
    QList<QByteArray> requests;
    int connections = 0;          // connections accepted
    qint64 bytesFromServer = 0;   // the server's bytes that reached the program

signals:
    // A connection met its fault: it was cut, or fell silent.
    void faultInjected(FaultRelay::Fault::Kind kind);

private:
    struct Link;
    void accept();
    void fromProgram(Link *link);
    void fromServer(Link *link);
    void endLink(Link *link);

    HeldPort m_held;
    QTcpServer m_server;
    QString m_host;
    quint16 m_upstreamPort = 0;
    quint16 m_port = 0;
    QList<Fault> m_faults;
    QList<Link *> m_links;
};

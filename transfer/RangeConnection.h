#pragma once

#include <memory>

#include <QByteArray>

#include "platform/Connection.h"

// One connection a download added beside its first: it asks for one range of the file and
// carries that range's answer, and nothing else. Its phase says where its answer stands; it is
// ended (closed and let go) as a whole, never reused for another range.
class RangeConnection
{
public:
    enum class Phase {
        Connecting,  // the connection is being made
        Asked,       // the request went out; no final header yet
        Receiving,   // a 206 of exactly the range asked for was accepted; its bytes go to their offsets
        Ended,       // closed: done, refused, cut or dropped
    };

    RangeConnection(int id, std::unique_ptr<Connection> connection, qint64 first, qint64 last);
    ~RangeConnection();
    RangeConnection(const RangeConnection &) = delete;
    RangeConnection &operator=(const RangeConnection &) = delete;

    int id() const { return m_id; }
    Phase phase() const { return m_phase; }
    void setPhase(Phase phase) { m_phase = phase; }
    Connection &connection() { return *m_connection; }
    qint64 firstByte() const { return m_first; }
    qint64 lastByte() const { return m_last; }

    // Gathers the answer's header from what arrived; true once the final one is whole, with the
    // bytes after it in *body. Interim answers are read past. *tooLong: no header end in sight.
    bool gatherHeader(const QByteArray &bytes, QByteArray *header, QByteArray *body, bool *tooLong);

    // The connection, its answer whole, asks for another range.
    void askAgain(qint64 first, qint64 last);

    double askedAt = 0;
    double lastArrivalAt = 0;
    qint64 bodyLeft = 0;      // bytes of the accepted answer still to come
    bool closeAfter = false;  // the server closes the connection after this answer
    bool reused = false;      // the request went over a connection that carried an answer before

    // Closes the connection: no event of it follows. The object goes later, not inside its own signal.
    void close();

private:
    int m_id;
    std::unique_ptr<Connection> m_connection;
    qint64 m_first;
    qint64 m_last;
    Phase m_phase = Phase::Connecting;
    QByteArray m_headerBuffer;
};

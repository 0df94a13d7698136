/*
 * Owns one connection and takes the answer to a range request as far as its final header: bytes
 * pile up in a buffer until gatherHeader can split header from body, and askAgain readies the same
 * object for a further range.
 */
#include "transfer/RangeConnection.h"

#include "transfer/Response.h"

RangeConnection::RangeConnection(int id, std::unique_ptr<Connection> connection, qint64 first, qint64 last)
    : m_id(id)
    , m_connection(std::move(connection))
    , m_first(first)
    , m_last(last)
{
}

RangeConnection::~RangeConnection()
{
    close();
    // It may be deleted while one of its own signals is being emitted.
    m_connection.release()->deleteLater();
}

void RangeConnection::close()
{
    m_phase = Phase::Ended;
    // Disconnecting comes first, so that Close cannot call back into the owner; a second call, as
    // the destructor may make, finds the socket closed already.
    m_connection->disconnect();
    m_connection->setTokenBucket(nullptr);
    if (m_connection->State() != Connection::sckClosed)
        m_connection->Close();
}

bool RangeConnection::gatherHeader(const QByteArray &bytes, QByteArray *header, QByteArray *body, bool *tooLong)
{
    m_headerBuffer += bytes;
    *tooLong = false;
    std::optional<Response::HeaderEnd> end = Response::FindHeaderEnd(m_headerBuffer);
    while (end && end->headerSize <= Response::MaxHeaderSize
           && Response::IsInterim(m_headerBuffer.left(end->headerSize))) {
        m_headerBuffer.remove(0, end->bodyStart);
        end = Response::FindHeaderEnd(m_headerBuffer);
    }
    // Without an end, up to three bytes of an unfinished CR LF CR LF may stand past the limit.
    if (!end || end->headerSize > Response::MaxHeaderSize) {
        *tooLong = end || m_headerBuffer.size() > Response::MaxHeaderSize + 3;
        return false;
    }
    *header = m_headerBuffer.left(end->headerSize);
    *body = m_headerBuffer.mid(end->bodyStart);
    m_headerBuffer.clear();
    return true;
}

void RangeConnection::askAgain(qint64 first, qint64 last)
{
    m_first = first;
    m_last = last;
    m_phase = Phase::Asked;
    m_headerBuffer.clear();
    bodyLeft = 0;
    reused = true;
}

/*
 * Decodes an HTTP chunked body as it arrives. feed() walks the bytes through a state machine whose
 * phase, remaining size and line lengths are kept in members, so a call may end at any byte and
 * the next one goes on from there. Chunk data goes to the caller's buffer, trailer lines to
 * m_trailer. Once the body has ended or been refused, feed() takes nothing more and repeats that
 * answer.
 */
#include "transfer/ChunkedBody.h"

#include <algorithm>
#include <limits>

#include <QCoreApplication>

namespace {

// Gives -1 for anything else, which feed() uses to tell where the size's digits end.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ChunkedBody)
};

}

// Failed is final, as no phase leads out of it. The result is returned so that feed() can fail in
// one expression.
ChunkedBody::Result ChunkedBody::refuse(const QString &why)
{
    m_phase = Phase::Failed;
    m_error = why;
    return Result::Refused;
}

// At the end of the body the bytes behind it are left alone, and taken tells the caller where they
// begin. After a refusal it counts the offending byte too.
ChunkedBody::Result ChunkedBody::feed(QByteArrayView wire, QByteArray *data, qsizetype *taken)
{
    qsizetype i = 0;
    const auto done = [&](Result r) {
        if (taken)
            *taken = i;
        return r;
    };
    if (m_phase == Phase::Done)
        return done(Result::End);
    if (m_phase == Phase::Failed)
        return done(Result::Refused);
    const QString badSize = Texts::tr("The server sent a chunk size that is not a hexadecimal number.");
    const QString noLineEnd = Texts::tr("The server sent a chunk whose line does not end in CR LF.");
    while (i < wire.size()) {
        if (m_phase == Phase::Data) {
            // The data in one piece: the one phase that takes more than a byte at a time.
            const qsizetype n = qsizetype(std::min<qint64>(m_size, wire.size() - i));
            data->append(wire.sliced(i, n));
            i += n;
            m_size -= n;
            if (m_size == 0)
                m_phase = Phase::DataCr;
            continue;
        }
        const char c = wire[i++];
        switch (m_phase) {
        case Phase::Size: {
            const int digit = hexValue(c);
            if (digit >= 0) {
                // Checked before multiplying. The largest value let through, 2^59 - 1, times 16
                // plus 15 is exactly the largest qint64.
                if (m_size > (std::numeric_limits<qint64>::max() >> 4))
                    return done(refuse(Texts::tr("The server sent a chunk size too large to be one.")));
                m_size = m_size * 16 + digit;
                ++m_digits;
                break;
            }
            // A size line needs at least one digit, so an empty one is not taken for size 0, which
            // would end the body.
            if (m_digits == 0)
                return done(refuse(badSize));
            if (c == ';')
                m_phase = Phase::Extension;
            else if (isBlank(c))
                m_phase = Phase::SizeBlank;
            else if (c == '\r')
                m_phase = Phase::SizeLf;
            else
                return done(refuse(badSize));
            break;
        }
        case Phase::SizeBlank:
            if (c == ';')
                m_phase = Phase::Extension;
            else if (c == '\r')
                m_phase = Phase::SizeLf;
            else if (!isBlank(c))
                return done(refuse(badSize));
            break;
        case Phase::Extension:
            // Names and values of extensions mean nothing here; only where the line ends does.
            if (c == '\r')
                m_phase = Phase::SizeLf;
            else if (c == '\n' || c == '\0')
                return done(refuse(noLineEnd));
            else if (++m_lineLength > MaxLine)
                return done(refuse(Texts::tr("The server sent a chunk size line too long to be one.")));
            break;
        case Phase::SizeLf:
            if (c != '\n')
                return done(refuse(noLineEnd));
            // m_size needs no reset for the next chunk: the data phase counts it down to 0.
            m_lineLength = 0;
            m_digits = 0;
            m_phase = m_size == 0 ? Phase::TrailerStart : Phase::Data;
            break;
        case Phase::DataCr:
            if (c != '\r')
                return done(refuse(Texts::tr("The server sent more or fewer bytes in a chunk than its size said.")));
            m_phase = Phase::DataLf;
            break;
        case Phase::DataLf:
            if (c != '\n')
                return done(refuse(noLineEnd));
            m_phase = Phase::Size;
            break;
        // An empty line ends the body, so "0\r\n\r\n" goes from Size through SizeLf, TrailerStart
        // and EndLf to Done. Any other byte opens a field and is handled by the case below.
        case Phase::TrailerStart:
            if (c == '\r') {
                m_phase = Phase::EndLf;
                break;
            }
            m_phase = Phase::Trailer;
            [[fallthrough]];
        case Phase::Trailer:
            // Trailer fields come after the file's bytes: too late to change how they are kept,
            // in time to say what they hash to.
            if (c == '\r') {
                m_phase = Phase::TrailerLf;
                break;
            }
            if (c == '\n' || c == '\0')
                return done(refuse(noLineEnd));
            // Two limits: one for each line, one for all of them together, as only m_lineLength
            // starts again with a new line.
            if (++m_lineLength > MaxLine || ++m_trailerLength > MaxTrailer)
                return done(refuse(Texts::tr("The server sent trailer fields too long to be read.")));
            m_trailer += c;
            break;
        case Phase::TrailerLf:
            if (c != '\n')
                return done(refuse(noLineEnd));
            m_lineLength = 0;
            m_trailer += "\r\n";
            m_phase = Phase::TrailerStart;
            break;
        case Phase::EndLf:
            if (c != '\n')
                return done(refuse(noLineEnd));
            m_phase = Phase::Done;
            return done(Result::End);
        // Not reached: data is taken above the switch, and the two final phases return before the
        // loop or on entering them.
        case Phase::Data:
        case Phase::Done:
        case Phase::Failed:
            break;
        }
    }
    return done(Result::More);
}

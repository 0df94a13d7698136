#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The body of an answer sent with "Transfer-Encoding: chunked" (RFC 9112 §7.1), decoded as its
// bytes arrive, in pieces cut anywhere. Each chunk is a size in hex, extensions that are ignored,
// CR LF, the data and CR LF; a chunk of size 0 ends the body, after trailer lines that are kept
// for trailer() and an empty line. Only that end proves the body whole: a connection that closes
// before it has cut the body short.
//
// Framing that two readers could take differently is refused rather than guessed at: a size that
// is not hex or does not fit 63 bits, a line not ended by CR LF, data not followed by CR LF.
class ChunkedBody
{
public:
    enum class Result {
        More,     // all bytes taken; the body goes on
        End,      // the last chunk and its trailer are read; bytes after them were not taken
        Refused,  // the framing is broken; error() says how, and nothing more is decoded
    };

    // Decodes the next bytes from the wire, appending the file's bytes among them to *data.
    // *taken (when given) is how many wire bytes were read: all of them, unless the body ended.
    Result feed(QByteArrayView wire, QByteArray *data, qsizetype *taken = nullptr);

    bool ended() const { return m_phase == Phase::Done; }
    bool refused() const { return m_phase == Phase::Failed; }
    QString error() const { return m_error; }
    // The trailer fields read so far, each line ended by CR LF.
    QByteArray trailer() const { return m_trailer; }

    // A size line's extensions, or a trailer line, longer than this is not one.
    static constexpr qsizetype MaxLine = 16 * 1024;
    // All trailer lines together.
    static constexpr qsizetype MaxTrailer = 64 * 1024;

private:
    enum class Phase {
        Size,          // the hex digits of a size
        SizeBlank,     // blanks after the size, before an extension or the line end
        Extension,     // ";" and what follows, up to CR
        SizeLf,        // the LF of the size line
        Data,          // the chunk's bytes
        DataCr,        // the CR after them
        DataLf,        // the LF after them
        TrailerStart,  // the start of a trailer line, or the CR of the empty line that ends it all
        Trailer,       // inside a trailer line, up to CR
        TrailerLf,     // the LF of a trailer line
        EndLf,         // the LF of the empty line
        Done,
        Failed,
    };
    Result refuse(const QString &why);

    Phase m_phase = Phase::Size;
    qint64 m_size = 0;  // of the chunk being read; while in Data, the bytes still to come
    int m_digits = 0;   // of the size read so far
    qsizetype m_lineLength = 0;  // of the extension or trailer line so far
    qsizetype m_trailerLength = 0;
    QByteArray m_trailer;
    QString m_error;
};

#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/HeaderReader.h"

namespace ummmmm {

// The value of a header field, found at the start of a header line by its name (with the
// colon, "Content-Length:") without regard to case; blanks around the value are dropped.
// Absent when the header has no such line.
std::optional<QByteArray> GetHeaderField(const QByteArray &header, const QByteArray &name);

}

namespace Response {

// A header longer than this without its blank line is not a header.
constexpr qsizetype MaxHeaderSize = 64 * 1024;

// Where the header ends, and its status line: read as a proxy's reply is (HeaderReader).
using HeaderReader::FindHeaderEnd;
using HeaderReader::HeaderEnd;
using HeaderReader::ParseStatus;
using HeaderReader::Status;

// Every value of the named field (with its colon), in order, blanks around it dropped; lines
// that start with a blank continue a value and are joined to it by one space.
QList<QByteArray> FieldValues(const QByteArray &header, QByteArrayView name);

// "bytes first-last/complete"; -1 stands for a "*".
struct ContentRange
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 complete = -1;
};
std::optional<ContentRange> ParseContentRange(const QByteArray &value);

// What a received header means for the transfer.
struct Verdict
{
    enum Kind {
        Accept,           // write the body
        ResumeRefused,    // a continuation answered with the whole file, or with a range not asked for
        AlreadyComplete,  // a continuation of a file that has all its bytes
        ServerError,      // an error status, or an answer that cannot be stored
    };
    Kind kind = ServerError;
    std::optional<qint64> totalSize;  // the final file length, where the header tells it
    // The file's length once this answer's body is stored, where the header tells it: short of
    // totalSize for a range that ends before the file does.
    std::optional<qint64> bodyEnd;
    bool chunked = false;  // the body comes in chunks ("Transfer-Encoding: chunked"), ended by the last
    QString message;                  // for ServerError: what to tell the user
};

// An interim answer (100 Continue, 103 Early Hints): the final answer follows it on the same
// connection. 101 is none: it would switch to another protocol, which is never asked for.
bool IsInterim(const QByteArray &header);

// How the answer's body is framed, read one way for every answer, final or redirect: up to its
// length, up to its last chunk, in another transfer coding (otherCodings), or (none of them) up
// to the close. Absent, with *why saying so with the status line, for an answer that is not
// usable because parties on the way may read its end differently (RFC 9112 §6.3, §5.1): a
// field name followed by a blank before its colon, a Content-Length that is not one whole
// number (values that differ, are not digits or overflow; "5, 5" is 5), or chunks beside a length.
struct Framing
{
    bool chunked = false;
    std::optional<qint64> length;
    QList<QByteArray> otherCodings;  // not empty: the codings, in order, of a body that cannot be read here
};
std::optional<Framing> BodyFraming(const QByteArray &header, QString *why = nullptr);

// Whether the answer offers ranges of the file: it is one (206), or says "Accept-Ranges: bytes".
bool OffersRanges(const QByteArray &header);

// knownTotal is the total of an earlier connection of the same transfer (0: none).
Verdict Evaluate(const QByteArray &header, bool resuming, qint64 resumeOffset, qint64 knownTotal);

}

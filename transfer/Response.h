#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace ummmmm {

// The value of a header field, found at the start of a header line by its name (with the
// colon, "Content-Length:") without regard to case; blanks around the value are dropped.
// Absent when the header has no such line.
std::optional<QByteArray> GetHeaderField(const QByteArray &header, const QByteArray &name);

}

namespace Response {

// A header longer than this without its blank line is not a header.
constexpr qsizetype MaxHeaderSize = 64 * 1024;

struct Status
{
    int major = 0;
    int minor = 0;
    int code = 0;
    QByteArray line;  // the whole status line
};

// The status line "HTTP/x.y nnn reason"; nothing for anything else.
std::optional<Status> ParseStatus(const QByteArray &header);

// Content-Length as a plain non-negative whole number; absent when missing, malformed,
// out of range or given twice with different values.
std::optional<qint64> ContentLength(const QByteArray &header);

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
        ResumeRefused,    // a continuation the server did not grant
        AlreadyComplete,  // a continuation of a file that has all its bytes
        ServerError,      // an error status, or an answer that cannot be stored
    };
    Kind kind = ServerError;
    std::optional<qint64> totalSize;  // the final file length, where the header tells it
    QString message;                  // for ServerError: what to tell the user
};

// knownTotal is the total of an earlier connection of the same transfer (0: none).
Verdict Evaluate(const QByteArray &header, bool resuming, qint64 resumeOffset, qint64 knownTotal);

}

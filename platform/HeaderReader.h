#pragma once

#include <optional>

#include <QByteArray>

// The one reader of where an HTTP header ends and what its status line says, for the server's
// answers and a proxy's alike: a proxy's reply read one way and a server's another would let
// the same bytes mean two things.
namespace HeaderReader {

// Where the header ends: at the first empty line, its lines ended by CR LF or by a bare LF, or
// a mix of both (RFC 9112 §2.2).
struct HeaderEnd
{
    qsizetype headerSize = 0;  // the header without the line end of its last line
    qsizetype bodyStart = 0;   // the first byte after the empty line
};
// Absent while the empty line has not arrived.
std::optional<HeaderEnd> FindHeaderEnd(const QByteArray &bytes);

struct Status
{
    int major = 0;
    int minor = 0;
    int code = 0;
    QByteArray line;  // the whole status line
};

// The status line "HTTP/x.y nnn reason" at the start of the bytes, ended by CR LF, a bare LF or
// their end; nothing for anything else.
std::optional<Status> ParseStatus(const QByteArray &header);

}

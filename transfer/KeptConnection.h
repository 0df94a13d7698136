#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Whether the connection that brought a redirect can carry the request of the next hop, saving
// a connection and, over TLS, a handshake per redirect. It can when the answer keeps it open
// (HTTP/1.1 or later without "Connection: close"), its body ends where the header says (a length
// or chunks, short enough to read past), and the next hop goes to the same scheme, host and port.
namespace KeptConnection {

// A redirect's body longer than this is not read through: a new connection costs less.
constexpr qint64 MaxRedirectBody = 64 * 1024;

// What of the redirect's body must be read before the next request may go.
struct RedirectBody
{
    bool chunked = false;
    qint64 length = 0;  // without chunks
};

// Absent when the next hop needs a connection of its own.
std::optional<RedirectBody> ForNextHop(const QByteArray &header, const QString &hopUrl, const QString &nextUrl);

}

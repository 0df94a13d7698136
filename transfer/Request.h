#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "transfer/DownloadTarget.h"

namespace Request {

// A URL is sent inside the request line: blanks and control characters would let it
// add header lines of its own, so such a URL is never sent.
bool IsValidUrl(const QString &url);

// The whole request for the target: request line, Accept, Range when resuming (followed by
// If-Range when a validator of the existing part is given), User-Agent, Referer and the
// empty line, each ended by CR LF.
QByteArray Compose(const ummmmm::DownloadTarget &target, QByteArrayView ifRange = {});

// Splits "host", "host:port" or "[v6]:port"; defaultPort when none is written.
// Returns false for a port that is not a number from 1 to 65535.
bool SplitHostPort(const QString &hostName, QString *host, quint16 *port, quint16 defaultPort = 80);

}

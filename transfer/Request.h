#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "transfer/DownloadTarget.h"

namespace Request {

// A URL is sent inside the request line: blanks and control characters would let it
// add header lines of its own, so such a URL is never sent.
bool IsValidUrl(const QString &url);

// How the request line names what is asked for.
enum class Form {
    Origin,    // the path and query alone ("/a/b.zip?x"): to the server, also inside a proxy's tunnel
    Absolute,  // the whole URL: to a plain http proxy, which reads from it where to go
};

// What a link handed by a browser adds to a request for it (BrowserLink decides when): the page
// it was on as the Referer, in place of the host, and the browser's cookies for it.
struct LinkLines
{
    QByteArray referer;
    QByteArray cookie;
};

// The fields that belong to one request rather than to the download: credentials, each for
// whom it goes to. Every request gets them anew, a hop over a kept connection too. Empty: none.
struct Credentials
{
    QByteArray authorization;  // for the server that asked for it: the value of Authorization
    QByteArray proxyAuthorization;  // for the proxy that forwards the request ("Basic ...")
};

// The whole HTTP/1.1 request for the target: request line, Proxy-Authorization, Host,
// Authorization, Accept, Range when resuming (followed by If-Range when a validator of the
// existing part is given), User-Agent, Referer, Cookie when the link brought one, Connection and
// the empty line, each ended by CR LF. A credential that would end its line early is not sent.
// rangeLast: the last byte a resuming request asks for (a range of the file, not its rest); -1: to
// the end.
QByteArray Compose(const ummmmm::DownloadTarget &target, QByteArrayView ifRange = {},
                   Form form = Form::Origin, const LinkLines &link = {}, const Credentials &credentials = {},
                   qint64 rangeLast = -1);

// The request target as Compose writes it in the request line.
QByteArray RequestTarget(const ummmmm::DownloadTarget &target, Form form);

// The Host field's value for the target's URL: the host in ASCII (IDNA) form, an IPv6 address in
// brackets, and the port unless it is the scheme's own.
QByteArray HostField(const ummmmm::DownloadTarget &target);

// The request target in origin form: what follows the host in the URL, "/" when nothing does.
QByteArray OriginForm(const QString &url);

// Splits "host", "host:port" or "[v6]:port"; defaultPort when none is written.
// Returns false for a port that is not a number from 1 to 65535.
bool SplitHostPort(const QString &hostName, QString *host, quint16 *port, quint16 defaultPort = 80);

}

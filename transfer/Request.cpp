#include "transfer/Request.h"

#include <algorithm>
#include <utility>

#include <QUrl>

#include "transfer/TypedUrl.h"

namespace Request {

bool IsValidUrl(const QString &url)
{
    if (url.isEmpty())
        return false;
    for (QChar c : url) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
            || c.isSpace())
            return false;
    }
    return true;
}

// ASCII goes out byte for byte; anything else as percent-encoded UTF-8, which is what a
// server expects of a URL and keeps one byte per character on the wire.
static QByteArray wireText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).unicode() < 0x80) {
            out += char(text.at(i++).unicode());
            continue;
        }
        // A whole run at once, so that a surrogate pair stays one character.
        const qsizetype from = i;
        while (i < text.size() && text.at(i).unicode() >= 0x80)
            ++i;
        out += QStringView(text).sliced(from, i - from).toUtf8().toPercentEncoding();
    }
    return out;
}

// A value that would end its line early, or add one, is not sent.
static bool isLineValue(QByteArrayView value)
{
    for (char c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return !value.isEmpty();
}

// Where the URL's authority (host and port) starts and ends: after "://", or at the start of a
// URL typed without scheme, up to the path or query.
static std::pair<qsizetype, qsizetype> authorityOf(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != QLatin1Char('/') && url.at(end) != QLatin1Char('?'))
        ++end;
    return {start, end};
}

QByteArray OriginForm(const QString &url)
{
    const QString rest = url.mid(authorityOf(url).second);
    // "http://h?q" asks for the front page with a query.
    return rest.startsWith(QLatin1Char('/')) ? wireText(rest) : "/" + wireText(rest);
}

QByteArray HostField(const ummmmm::DownloadTarget &target)
{
    const quint16 schemePort = TypedUrl::IsSecure(target.FullURL) ? 443 : 80;
    const auto [start, end] = authorityOf(target.FullURL);
    const QString authority = target.FullURL.mid(start, end - start);
    QString host;
    quint16 port = schemePort;
    if (!SplitHostPort(authority, &host, &port, schemePort))
        return wireText(authority);
    QByteArray field;
    if (host.contains(QLatin1Char(':'))) {
        field = "[" + host.toLatin1() + "]";
    } else if (std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        field = host.toLatin1();
    } else {
        // A name outside ASCII goes out in its ACE form, the only one a Host field may hold.
        const QByteArray ace = QUrl::toAce(host);
        field = ace.isEmpty() ? wireText(host) : ace;
    }
    if (port != schemePort)
        field += ":" + QByteArray::number(port);
    return field;
}

QByteArray RequestTarget(const ummmmm::DownloadTarget &target, Form form)
{
    return form == Form::Absolute ? wireText(target.FullURL) : OriginForm(target.FullURL);
}

QByteArray Compose(const ummmmm::DownloadTarget &target, QByteArrayView ifRange, Form form,
                   const LinkLines &link, const Credentials &credentials, qint64 rangeLast)
{
    QByteArray r;
    r += "GET " + RequestTarget(target, form) + " HTTP/1.1\r\n";
    if (isLineValue(credentials.proxyAuthorization))
        r += "Proxy-Authorization: " + credentials.proxyAuthorization + "\r\n";
    r += "Host: " + HostField(target) + "\r\n";
    if (isLineValue(credentials.authorization))
        r += "Authorization: " + credentials.authorization + "\r\n";
    r += "Accept: *.*, */*\r\n";
    if (target.Resuming) {
        r += "Range: bytes=" + QByteArray::number(target.ResumeOffset) + "-"
             + (rangeLast >= target.ResumeOffset ? QByteArray::number(rangeLast) : QByteArray()) + "\r\n";
        if (isLineValue(ifRange)) {
            r += "If-Range: ";
            r += ifRange;
            r += "\r\n";
        }
    }
    r += "User-Agent: Quorvel Software Downloader\r\n";
    r += "Referer: " + (isLineValue(link.referer) ? link.referer : wireText(target.HostName)) + "\r\n";
    if (isLineValue(link.cookie))
        r += "Cookie: " + link.cookie + "\r\n";
    r += "Connection: keep-alive\r\n";
    r += "\r\n";
    return r;
}

bool SplitHostPort(const QString &hostName, QString *host, quint16 *port, quint16 defaultPort)
{
    QString rest = hostName;
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            portText = rest.mid(1);
        }
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        *host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0)
            portText = rest.mid(colon + 1);
    }
    *port = defaultPort;
    if (portText.isEmpty())
        return !host->isEmpty();
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return false;
    *port = quint16(value);
    return !host->isEmpty();
}

}

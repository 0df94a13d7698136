/*
 * Decides from a redirect's header and the two URLs whether the next request may go over the same
 * connection. ForNextHop checks protocol version, Connection options, origins and body framing in
 * turn, and the first check that fails returns nothing.
 */
#include "transfer/KeptConnection.h"

#include "transfer/DownloadTarget.h"
#include "transfer/Request.h"
#include "transfer/Response.h"
#include "transfer/TypedUrl.h"

namespace KeptConnection {

namespace {

struct Origin
{
    bool secure = false;
    QString host;
    quint16 port = 0;
};

std::optional<Origin> originOf(const QString &url)
{
    ummmmm::DownloadTarget target;
    target.StartUpdate(url);
    Origin o;
    o.secure = TypedUrl::IsSecure(url);
    // A port left out becomes the scheme's own, so a URL naming 443 over https matches one naming
    // none.
    if (!Request::SplitHostPort(target.HostName, &o.host, &o.port, o.secure ? 443 : 80))
        return std::nullopt;
    return o;
}

}

std::optional<RedirectBody> ForNextHop(const QByteArray &header, const QString &hopUrl, const QString &nextUrl)
{
    const auto status = Response::ParseStatus(header);
    if (!status || status->major != 1 || status->minor < 1)
        return std::nullopt;
    // The field may repeat and hold a list, so "keep-alive, Close" refuses too.
    for (const QByteArray &value : Response::FieldValues(header, "Connection:")) {
        for (const QByteArray &option : value.split(','))
            if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                return std::nullopt;
    }
    const auto from = originOf(hopUrl), to = originOf(nextUrl);
    if (!from || !to || from->secure != to->secure || from->port != to->port
        || from->host.compare(to->host, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto framing = Response::BodyFraming(header);
    if (!framing || !framing->otherCodings.isEmpty())
        return std::nullopt;
    if (framing->chunked)
        return RedirectBody{true, 0};
    // With neither chunks nor a length, nothing marks where the next answer begins. A length of
    // 65536 still passes, 65537 does not.
    if (!framing->length || *framing->length > MaxRedirectBody)
        return std::nullopt;
    return RedirectBody{false, *framing->length};
}

}

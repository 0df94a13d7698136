/*
 * Reduces a URL to scheme, host and port in one normal form, so that URLs differing in case or in
 * a written default port compare equal and share a key.
 */
#include "transfer/Origin.h"

#include <QUrl>

Origin Origin::Of(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    Origin origin;
    origin.scheme = scheme;
    origin.host = QString::fromLatin1(QUrl::toAce(parsed.host())).toLower();
    const int port = parsed.port(scheme == QLatin1String("https") ? 443 : 80);
    if (port <= 0 || port > 65535)
        return {};
    origin.port = quint16(port);
    return origin;
}

QString Origin::key() const
{
    // Brackets keep an IPv6 address's colons apart from the port's: ::1 with port 443 becomes
    // [::1]:443.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return scheme + QLatin1String("://") + shownHost + QLatin1Char(':') + QString::number(port);
}

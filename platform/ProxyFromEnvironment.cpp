/*
 * Turns proxy settings, from environment variables or the desktop, into a ProxyRoute that is
 * direct, goes through a proxy, or is refused with an error. For a destination, loopback is
 * settled first, then the first proxy variable that is not blank is chosen, then no_proxy is
 * consulted, and the chosen value is parsed last. An unusable setting never falls back to a direct
 * connection: it comes back as a route with direct false and error set, so callers have to look at
 * refused() before connecting. Hosts and no_proxy names are compared in one canonical form, and no
 * name is looked up here.
 */
#include "platform/ProxyFromEnvironment.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ProxyFromEnvironment)
};

// Port of a proxy URL that names none, as curl takes it.
constexpr quint16 DefaultProxyPort = 1080;

// ASCII ranges rather than QChar's letter tests: hosts arrive in ASCII, so a no_proxy entry with
// other letters could match none of them and is refused instead.
bool isNameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c == QLatin1Char('.');
}

// Empty text is no name: an entry such as "*." has nothing left once its prefix is removed, and is
// refused here.
bool isHostName(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

QString withoutBrackets(const QString &host)
{
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

// The form in which names are compared: "[::1]" becomes "::1" and "Example.ORG." becomes
// "example.org".
QString canonicalName(QString host)
{
    host = withoutBrackets(host).toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

// The setting as a message may quote it: without "user:password@", which would otherwise reach
// message boxes and notification histories. Everything up to the last '@' goes, since a password
// may hold '/' or '@' itself.
QString withoutUserInformation(const QString &value)
{
    qsizetype start = value.indexOf(QLatin1String("://"));
    const bool hasScheme = start > 0 && std::all_of(value.begin(), value.begin() + start, [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
    });
    start = hasScheme ? start + 3 : 0;
    const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
    // Without an '@', at is -1 and below any start, so the value is returned whole.
    return at < start ? value : value.left(start) + value.mid(at + 1);
}

}

// Reads one proxy URL, "[scheme://][user[:password]@]host[:port][/]" with the scheme http,
// socks5 or socks5h; anything else is refused whole.
ProxyRoute ProxyFromEnvironment::parse(const QString &variable, const QString &value)
{
    ProxyRoute route;
    // Set before any check, so that a route refused below can't be taken for a direct one.
    route.direct = false;
    route.variable = variable;
    auto refuse = [&](const QString &message) {
        route.error = message;
        return route;
    };
    // The value is checked before QUrl sees it, and this message doesn't quote it. Blanks at the
    // ends count too: routeFor trims them beforehand, parseDesktop does not.
    for (QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace())
            return refuse(Texts::tr("The proxy setting %1 cannot be used: it holds blanks or control characters.")
                              .arg(variable));
    }
    const QString shown = withoutUserInformation(value);
    QString text = value;
    // Without a scheme, "proxy:3128" would be read as the scheme "proxy" with the path "3128".
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(Texts::tr("The proxy setting %1 cannot be used: \"%2\" is not a proxy address.")
                          .arg(variable, shown));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h") || scheme == QLatin1String("socks")) {
        // "socks://", as desktops write it, is SOCKS5 with the names resolved here, as socks5://.
        route.protocol = ProxyRoute::Protocol::Socks5;
        // With socks5 and socks the name is resolved on this side; socks5h alone leaves it to the
        // proxy.
        route.proxyResolvesNames = scheme == QLatin1String("socks5h");
    } else if (scheme == QLatin1String("socks4") || scheme == QLatin1String("socks4a")) {
        return refuse(Texts::tr("The proxy setting %1 cannot be used: SOCKS4 proxies are not supported; "
                                 "a SOCKS5 proxy is named as socks5:// or socks5h://.")
                          .arg(variable));
    } else if (scheme != QLatin1String("http")) {
        return refuse(Texts::tr("The proxy setting %1 cannot be used: only http://, socks5:// and socks5h:// "
                                 "proxies are supported, not %2://.")
                          .arg(variable, url.scheme()));
    }
    if (!(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return refuse(Texts::tr("The proxy setting %1 cannot be used: \"%2\" holds more than a host and a port.")
                          .arg(variable, shown));
    // EncodeUnicode gives an international name in its ASCII form. An IPv6 address comes without
    // its brackets; name() puts them back.
    route.host = url.host(QUrl::EncodeUnicode);
    if (route.host.isEmpty())
        return refuse(Texts::tr("The proxy setting %1 cannot be used: \"%2\" names no host.").arg(variable, shown));
    const int port = url.port(DefaultProxyPort);
    if (port < 1 || port > 65535)
        return refuse(Texts::tr("The proxy setting %1 cannot be used: \"%2\" names no usable port.")
                          .arg(variable, shown));
    route.port = quint16(port);
    if (!url.userName().isEmpty() || !url.password().isEmpty()) {
        // Decoded in full, so that a password written "p%40x" is sent as "p@x". The length limits
        // below count these UTF-8 bytes, not characters.
        const QByteArray user = url.userName(QUrl::FullyDecoded).toUtf8();
        const QByteArray password = url.password(QUrl::FullyDecoded).toUtf8();
        if (route.protocol == ProxyRoute::Protocol::Socks5) {
            // RFC 1929 gives each a length byte.
            if (user.isEmpty() || user.size() > 255 || password.size() > 255)
                return refuse(Texts::tr("The proxy setting %1 cannot be used: a SOCKS5 user name must be 1 to 255 "
                                         "bytes long, and its password at most 255.")
                                  .arg(variable));
            route.socksUser = user;
            route.socksPassword = password;
        } else {
            // For "a:b@" this gives "Basic YTpi".
            route.authorization = "Basic " + (user + ':' + password).toBase64();
        }
    }
    return route;
}

ProxyRoute ProxyFromEnvironment::parseDesktop(const QString &value)
{
    ProxyRoute route = parse(Texts::tr("the desktop's settings"), value);
    // Set on a refused route as well, so the source of the error can still be told.
    route.fromDesktop = true;
    return route;
}

QString ProxyRoute::name() const
{
    // A colon in the host means an IPv6 address: "::1" with port 3128 is shown as "[::1]:3128".
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

ProxyFromEnvironment::ProxyFromEnvironment(const QProcessEnvironment &environment)
    : m_environment(environment)
{
}

bool ProxyFromEnvironment::isLoopback(const QString &host)
{
    const QString name = canonicalName(host);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

// The order is the precedence: routeFor uses the first of these that is not blank.
QStringList ProxyFromEnvironment::variablesFor(bool https) const
{
    QStringList names;
    if (https)
        names << QStringLiteral("https_proxy") << QStringLiteral("HTTPS_PROXY");
    else
        names << QStringLiteral("http_proxy");
    names << QStringLiteral("all_proxy") << QStringLiteral("ALL_PROXY");
    return names;
}

bool ProxyFromEnvironment::namesProxy(bool https) const
{
    const QStringList names = variablesFor(https);
    return std::any_of(names.begin(), names.end(), [this](const QString &variable) {
        // Trimmed as in routeFor, so that both agree on which variables count as set.
        return !m_environment.value(variable).trimmed().isEmpty();
    });
}

ProxyRoute ProxyFromEnvironment::routeFor(bool https, const QString &host, quint16 port) const
{
    ProxyRoute direct;
    if (isLoopback(host))
        return direct;
    const QStringList names = variablesFor(https);
    for (const QString &variable : names) {
        // A blank variable is passed over: with https_proxy empty and ALL_PROXY set, ALL_PROXY is
        // used.
        const QString value = m_environment.value(variable).trimmed();
        if (value.isEmpty())
            continue;
        QString error;
        // Asked only once a proxy variable is found, so an unreadable no_proxy does no harm where
        // no proxy is named. False may mean either "no match" or "unreadable", hence the look at
        // error that follows.
        if (bypassed(host, port, &error))
            return direct;
        if (!error.isEmpty()) {
            ProxyRoute refused;
            refused.direct = false;
            refused.error = error;
            return refused;
        }
        // The first variable set is final: if it can't be parsed, the refusal is returned and
        // later variables are not tried.
        return parse(variable, value);
    }
    return direct;
}

bool ProxyFromEnvironment::bypassed(const QString &host, quint16 port, QString *error) const
{
    // Presence decides, not content: a no_proxy that is set but empty hides NO_PROXY.
    const QString variable = m_environment.contains(QStringLiteral("no_proxy")) ? QStringLiteral("no_proxy")
                                                                                : QStringLiteral("NO_PROXY");
    const QString value = m_environment.value(variable);
    const QString name = canonicalName(host);
    const QHostAddress address(name);
    const QStringList entries = value.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    // Every entry is read, so that one that cannot be read refuses the setting for every host.
    bool matched = false;
    for (const QString &raw : entries) {
        QString entry = raw.toLower();
        if (entry == QLatin1String("*")) {
            matched = true;
            continue;
        }
        auto refuse = [&] {
            *error = Texts::tr("The proxy setting %1 cannot be used: \"%2\" is neither a host, a domain nor an "
                        "address range.").arg(variable, raw);
            return false;
        };
        if (entry.contains(QLatin1Char('/'))) {
            const auto subnet = QHostAddress::parseSubnet(entry);
            if (subnet.second < 0)
                return refuse();
            matched |= !address.isNull() && address.isInSubnet(subnet);
            continue;
        }
        // An entry may name a port: it then leaves only that port of the host direct.
        int entryPort = 0;
        // The whole entry is tried as an address first, so that the last group of "2001:db8::1"
        // isn't taken for a port. "[2001:db8::1]:8080" is no address as a whole, so it is split at
        // its last colon into the bracketed address and port 8080.
        const QHostAddress entryAddress(withoutBrackets(entry));
        if (entryAddress.isNull()) {
            const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
            if (colon >= 0) {
                bool ok = false;
                entryPort = entry.mid(colon + 1).toInt(&ok);
                if (!ok || entryPort < 1 || entryPort > 65535)
                    return refuse();
                entry.truncate(colon);
            }
        }
        const QHostAddress bare(withoutBrackets(entry));
        if (!bare.isNull()) {
            matched |= !address.isNull() && address.isEqual(bare) && (entryPort == 0 || entryPort == port);
            continue;
        }
        // ".example.org" and "*.example.org" mean what "example.org" means: it and every name below it.
        if (entry.startsWith(QLatin1String("*.")))
            entry.remove(0, 2);
        else if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        entry = canonicalName(entry);
        if (!isHostName(entry))
            return refuse();
        const bool matches = name == entry || name.endsWith(QLatin1Char('.') + entry);
        matched |= matches && (entryPort == 0 || entryPort == port);
    }
    return matched;
}

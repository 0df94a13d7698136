#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// Where a connection goes: straight to the server, through a proxy, or nowhere because the
// setting that would choose the proxy cannot be read.
struct ProxyRoute
{
    enum class Protocol {
        Http,    // plain http forwarded, https through CONNECT
        Socks5,  // a tunnel for either (RFC 1928)
    };

    bool direct = true;
    Protocol protocol = Protocol::Http;
    // socks5h: the proxy resolves the server's name, and no lookup of it leaves this machine.
    bool proxyResolvesNames = false;
    QString host;  // the proxy's host name in ASCII, or its address
    quint16 port = 0;
    // "Basic ..." for user:password@ in an http proxy's URL; sent to the proxy alone.
    QByteArray authorization;
    // user:password@ in a SOCKS proxy's URL, for its own sign-in (RFC 1929).
    QByteArray socksUser;
    QByteArray socksPassword;
    QString variable;  // the setting the proxy came from, such as "https_proxy"
    bool fromDesktop = false;  // the desktop's settings named it, not a variable
    QString error;  // not empty: a setting is unusable and nothing may connect

    bool refused() const { return !error.isEmpty(); }
    // "host:port" as a message names the proxy.
    QString name() const;
};

// The proxy for a destination, read from the environment as curl reads it:
// http_proxy in lower case only (an upper-case HTTP_PROXY can be planted by a CGI "Proxy:" header),
// https_proxy then HTTPS_PROXY, all_proxy then ALL_PROXY for either, and no_proxy then NO_PROXY
// naming what goes direct. Loopback always goes direct.
class ProxyFromEnvironment
{
public:
    explicit ProxyFromEnvironment(const QProcessEnvironment &environment);

    // host as it is connected to (ASCII, no brackets around an IPv6 address); https is the scheme.
    ProxyRoute routeFor(bool https, const QString &host, quint16 port) const;
    // True when a variable speaks for this scheme (set and not empty), whether or not no_proxy
    // then sends the host direct: the desktop's settings are asked only when none does.
    bool namesProxy(bool https) const;

    // One proxy URL as these variables hold it; variable names it in messages.
    static ProxyRoute parse(const QString &variable, const QString &value);
    // One proxy URL the desktop's settings name, "the desktop's settings" its source.
    static ProxyRoute parseDesktop(const QString &value);

    static bool isLoopback(const QString &host);

private:
    QStringList variablesFor(bool https) const;
    // True when no_proxy names the host; an entry that cannot be read sets *error instead.
    bool bypassed(const QString &host, quint16 port, QString *error) const;

    QProcessEnvironment m_environment;
};

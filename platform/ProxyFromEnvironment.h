#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// Where a connection goes: straight to the server, through a proxy, or nowhere because the
// setting that would choose the proxy cannot be read.
struct ProxyRoute
{
    bool direct = true;
    QString host;  // the proxy's host name in ASCII, or its address
    quint16 port = 0;
    // "Basic ..." for user:password@ in the proxy URL; sent to the proxy alone.
    QByteArray authorization;
    QString variable;  // the setting the proxy came from, such as "https_proxy"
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

    static bool isLoopback(const QString &host);

private:
    // True when no_proxy names the host; an entry that cannot be read sets *error instead.
    bool bypassed(const QString &host, quint16 port, QString *error) const;

    QProcessEnvironment m_environment;
};

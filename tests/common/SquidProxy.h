#pragma once

#include <QString>

#include "common/ServerProcess.h"

// squid as a forward proxy on a free port of 127.0.0.1, from a throw-away configuration that keeps
// Debian's default access rules: CONNECT only to port 443, and only for clients on this machine.
class SquidProxy
{
public:
    static QString program() { return QStringLiteral("/usr/sbin/squid"); }
    // What a squid that asks for a password needs beside it: its helper, and htpasswd to write
    // the passwords it reads (Debian's apache2-utils). Empty when both are there.
    static QString whyNoSignIn();

    // hosts: lines of a hosts file that squid alone resolves by (test names for test servers).
    // With a user, every request must carry that user's password (Basic, read by basic_ncsa_auth).
    bool start(const QString &dir, const QString &hosts, QString *why, const QString &user = {},
               const QString &password = {});
    void stop() { m_squid.stop(); }

    quint16 port() const { return m_port; }
    // What squid logged of each request so far.
    QString accessLog() const;

private:
    ServerProcess m_squid;
    QString m_dir;
    quint16 m_port = 0;
};

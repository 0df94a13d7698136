#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QString>

#include "common/ServerProcess.h"

// An nginx serving one folder in plain http and over TLS with each certificate that tls-site
// makes (valid, expired, self-signed, wrong-name), each on a port of its own, and with the valid
// one on a server that ignores ranges ("no-ranges").
class TlsSite
{
public:
    // The test CA and the certificates, made into dir by tls-site.
    static bool makeCertificates(const QString &dir, QString *why);
    // The tls-site script beside this file.
    static QString script();
    // Why no nginx can be started here, for a test that skips then; empty when it can.
    static QString whyNoNginx();
    // An nginx of a test's own: its files go into dir, servers are its server blocks, and it has
    // started once it listens on address and each of ports.
    static bool startNginx(ServerProcess &nginx, const QString &dir, const QString &servers, const QString &address,
                           const QList<quint16> &ports, QString *why);
    static bool startNginx(ServerProcess &nginx, const QString &dir, const QString &servers, const QString &address,
                           quint16 port, QString *why)
    {
        return startNginx(nginx, dir, servers, address, QList<quint16>{port}, why);
    }
    // An environment whose SSL_CERT_FILE trusts the test CA made into certificates.
    static QProcessEnvironment trusting(const QString &certificates);

    // nginx's files go into dir; a validPort of 0 picks a free one like the other ports.
    bool start(const QString &dir, const QString &certificates, const QString &root, const QString &address,
               quint16 validPort, QString *why);
    // The usual site of a test: certificates made into dir/certs, nginx's files in dir/nginx, on 127.0.0.1.
    bool startWithOwnCertificates(const QString &dir, const QString &root, QString *why);
    void stop() { m_nginx.stop(); }

    QString certificates() const { return m_certificates; }
    QString address() const { return m_address; }
    quint16 plainPort() const { return m_plainPort; }
    quint16 port(const QString &certificate) const { return m_ports.value(certificate); }

    static const QStringList &certificateNames();
    // For a test's own TLS server (QSslServer) with one of the certificates.
    static QSslConfiguration serverConfiguration(const QString &certificates, const QString &name);

private:
    ServerProcess m_nginx;
    QString m_certificates;
    QString m_address;
    quint16 m_plainPort = 0;
    QMap<QString, quint16> m_ports;
};

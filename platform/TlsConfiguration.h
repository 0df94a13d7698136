#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

// What a secure connection accepts: TLS 1.2 or later, the server's chain and name verified
// against the system's trust store plus the certificates named by SSL_CERT_FILE and
// SSL_CERT_DIR (the OpenSSL and curl convention). Nothing here lets an error be ignored.
class TlsConfiguration
{
public:
    // Empty *problem when the configuration can be used; otherwise it says why not.
    static QSslConfiguration forEnvironment(const QProcessEnvironment &environment, QString *problem);

    // The reason a certificate was not accepted, in words ("the certificate has expired").
    static QString describe(const QList<QSslError> &errors);
};

#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

#include "platform/NamedCertificates.h"

// What a secure connection accepts: TLS 1.2 or later, the server's chain and name verified
// against the system's trust store plus the certificates named by SSL_CERT_FILE and
// SSL_CERT_DIR (the OpenSSL and curl convention).
//
// The system's store is looked up by OpenSSL on demand, one certificate per chain; reading all
// of it through Qt costs more than a gigabyte's decryption. Named certificates replace that
// lookup in Qt, so a connection first trusts them alone, found by the subjects its chain names,
// and a chain they do not anchor is then verified against the system's store (see verdict).
class TlsConfiguration
{
public:
    explicit TlsConfiguration(const QProcessEnvironment &environment);

    // Empty when the configuration can be used; otherwise it says why not.
    QString problem() const { return m_problem; }
    QSslConfiguration sslConfiguration() const { return m_configuration; }

    // What is wrong with the server's chain, from the errors its handshake found: empty means
    // that it is accepted. Errors are only ever set aside when certificates were named and they,
    // or else the system's store, anchor the chain that the handshake checked in all else.
    QList<QSslError> verdict(const QList<QSslError> &handshakeErrors, const QList<QSslCertificate> &chain,
                             const QString &host) const;

    // Why a certificate was not accepted, in whole sentences ("The certificate has expired.").
    static QString describe(const QList<QSslError> &errors);

private:
    QList<QSslCertificate> namedAnchorsFor(const QList<QSslCertificate> &chain) const;

    QSslConfiguration m_configuration;
    QString m_problem;
    NamedCertificates m_named;  // when any, the handshake trusts none, the verdict only them
};

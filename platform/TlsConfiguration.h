#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

#include "platform/ChainVerification.h"
#include "platform/NamedCertificates.h"

// What a secure connection accepts: TLS 1.2 or later, the server's chain and name verified
// against the system's trust store, or, when SSL_CERT_FILE or SSL_CERT_DIR is set, against what
// they name in place of the system's bundle and folder, as OpenSSL reads them (NamedCertificates).
//
// The system's store is looked up by OpenSSL on demand, one certificate per chain; reading all
// of it through Qt costs more than a gigabyte's decryption. Named certificates replace that
// lookup in Qt, so a connection trusts none in its handshake, and its chain is then anchored
// among the trusted certificates its issuers name, found by subject (see verdict).
class TlsConfiguration
{
public:
    explicit TlsConfiguration(const QProcessEnvironment &environment,
                              const SystemTrust &system = SystemTrust::openssl());

    // Empty when the configuration can be used; otherwise it says why not.
    QString problem() const { return m_problem; }
    QSslConfiguration sslConfiguration() const { return m_configuration; }

    // What is wrong with the server's chain, from the errors its handshake found: empty means
    // that it is accepted. Errors are only ever set aside when certificates were named and the
    // trusted ones anchor the chain that the handshake checked in all else.
    QList<ChainError> verdict(const QList<QSslError> &handshakeErrors, const QList<QSslCertificate> &chain) const;

    // Why a certificate was not accepted, in whole sentences ("The certificate has expired.").
    static QString describe(const QList<ChainError> &errors);

private:
    QList<QSslCertificate> anchorsFor(const QList<QSslCertificate> &chain) const;
    QList<ChainError> explained(const QList<QSslError> &handshakeErrors, const QList<QSslCertificate> &chain) const;

    QSslConfiguration m_configuration;
    QString m_problem;
    SystemTrust m_system;
    NamedCertificates m_named;  // when any, the handshake trusts none, the verdict only them
};

#include "platform/TlsConfiguration.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslSocket>

#include <algorithm>

#include <openssl/x509.h>

#include "platform/ChainVerification.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(TlsConfiguration)
};

QString reasonFor(QSslError::SslError error)
{
    switch (error) {
    case QSslError::CertificateExpired:
        return Texts::tr("The certificate has expired.");
    case QSslError::CertificateNotYetValid:
        return Texts::tr("The certificate is not valid yet.");
    case QSslError::HostNameMismatch:
    case QSslError::SubjectIssuerMismatch:
        return Texts::tr("The certificate was issued for another name.");
    case QSslError::SelfSignedCertificate:
        return Texts::tr("The certificate is self-signed and not trusted.");
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
    case QSslError::PathLengthExceeded:
        return Texts::tr("The certificate is not trusted.");
    case QSslError::CertificateRevoked:
    case QSslError::CertificateBlacklisted:
        return Texts::tr("The certificate has been revoked.");
    case QSslError::NoPeerCertificate:
        return Texts::tr("The server sent no certificate.");
    case QSslError::InvalidPurpose:
        return Texts::tr("The certificate is not meant for a web server.");
    case QSslError::CertificateSignatureFailed:
    case QSslError::UnableToDecryptCertificateSignature:
    case QSslError::UnableToDecodeIssuerPublicKey:
    case QSslError::InvalidNotBeforeField:
    case QSslError::InvalidNotAfterField:
        return Texts::tr("The certificate is damaged or forged.");
    default:
        // Qt's own words, translated by Qt, end without a full stop.
        return Texts::tr("%1.", "a reason Qt gives for refusing a certificate").arg(QSslError(error).errorString());
    }
}

// The chain ends at no certificate this connection trusts; whatever else was checked.
bool isAnchorMissing(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}

}

TlsConfiguration::TlsConfiguration(const QProcessEnvironment &environment)
    : m_configuration(QSslConfiguration::defaultConfiguration()), m_named(environment)
{
    m_configuration.setProtocol(QSsl::TlsV1_2OrLater);
    m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_problem = m_named.problem();
    // The handshake trusts none of the named certificates: each connection would decode them
    // all. Its chain is then anchored among them by the subjects it names (see verdict).
    if (m_problem.isEmpty() && !m_named.isEmpty())
        m_configuration.setCaCertificates({});
}

QList<QSslCertificate> TlsConfiguration::namedAnchorsFor(const QList<QSslCertificate> &chain) const
{
    // The issuer of each certificate sent, and of each one found, as OpenSSL seeks them while it
    // builds a chain: those are the only named certificates it could have used.
    QList<QSslCertificate> asked = chain;
    QList<QSslCertificate> anchors;
    QList<const X509_NAME *> issuers;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const X509_NAME *issuer = X509_get_issuer_name(static_cast<X509 *>(asked.at(i).handle()));
        if (!issuer || std::any_of(issuers.cbegin(), issuers.cend(),
                                   [issuer](const X509_NAME *seen) { return X509_NAME_cmp(seen, issuer) == 0; }))
            continue;
        issuers << issuer;
        for (const QSslCertificate &found : m_named.withSubject(issuer)) {
            if (!anchors.contains(found)) {
                anchors << found;
                asked << found;
            }
        }
    }
    return anchors;
}

QList<QSslError> TlsConfiguration::verdict(const QList<QSslError> &handshakeErrors,
                                           const QList<QSslCertificate> &chain, const QString &host) const
{
    QList<QSslError> remaining;
    bool anchorMissing = false;
    for (const QSslError &error : handshakeErrors) {
        if (isAnchorMissing(error.error()))
            anchorMissing = true;
        else
            remaining << error;
    }
    // Without named certificates the handshake already looked in the system's store.
    if (m_named.isEmpty() || !anchorMissing || chain.isEmpty())
        return handshakeErrors;
    const QList<QSslCertificate> anchors = namedAnchorsFor(chain);
    if (!anchors.isEmpty()) {
        const QList<QSslError> anchored = verifyServerChain(chain, anchors);
        if (std::none_of(anchored.cbegin(), anchored.cend(),
                         [](const QSslError &error) { return isAnchorMissing(error.error()); })) {
            // In the handshake's order, its verdict on the chain as the named certificates see it.
            QList<QSslError> errors;
            bool placed = false;
            for (const QSslError &error : handshakeErrors) {
                if (isAnchorMissing(error.error())) {
                    if (!placed)
                        errors += anchored;
                    placed = true;
                } else if (!anchored.contains(error)) {
                    errors << error;
                }
            }
            return errors;
        }
    }
    // Everything else about the chain was checked by the handshake (dates, name, purpose,
    // signatures): what it could not find is a trusted root, which the system's store may have.
    remaining += QSslCertificate::verify(chain, host);
    return remaining;
}

QString TlsConfiguration::describe(const QList<QSslError> &errors)
{
    QStringList reasons;
    for (const QSslError &error : errors) {
        const QString reason = reasonFor(error.error());
        if (!reasons.contains(reason))
            reasons << reason;
    }
    if (reasons.isEmpty())
        return Texts::tr("The certificate was not accepted.");
    // Each reason is a sentence of its own, so that no translation is glued into another.
    return reasons.join(QLatin1Char(' '));
}

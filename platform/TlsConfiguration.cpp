#include "platform/TlsConfiguration.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslSocket>

#include <algorithm>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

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

// OpenSSL's errors that Qt has no name for.
QString reasonForCode(int code)
{
    switch (code) {
    case X509_V_ERR_EE_KEY_TOO_SMALL:
        return Texts::tr("The certificate's key is too short to be safe.");
    case X509_V_ERR_CA_KEY_TOO_SMALL:
        return Texts::tr("The key of an authority that vouches for the certificate is too short to be safe.");
    case X509_V_ERR_CA_MD_TOO_WEAK:
        return Texts::tr("The certificate is signed with a digest too weak to be safe, such as SHA-1.");
    case X509_V_ERR_PERMITTED_VIOLATION:
    case X509_V_ERR_EXCLUDED_VIOLATION:
    case X509_V_ERR_SUBTREE_MINMAX:
    case X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE:
    case X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX:
    case X509_V_ERR_UNSUPPORTED_NAME_SYNTAX:
        return Texts::tr("The certificate names a host that the authority vouching for it may not certify.");
    default:
        // OpenSSL's own words, which end without a full stop.
        return Texts::tr("%1.", "a reason OpenSSL gives for refusing a certificate")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(code)));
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

TlsConfiguration::TlsConfiguration(const QProcessEnvironment &environment, const SystemTrust &system)
    : m_configuration(QSslConfiguration::defaultConfiguration()), m_system(system), m_named(environment, system)
{
    m_configuration.setProtocol(QSsl::TlsV1_2OrLater);
    m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_problem = m_named.problem();
    // The handshake trusts none of the certificates: each connection would decode them all. Its
    // chain is then anchored among them by the subjects it names (see verdict).
    if (m_problem.isEmpty() && !m_named.isEmpty())
        m_configuration.setCaCertificates({});
}

QList<QSslCertificate> TlsConfiguration::anchorsFor(const QList<QSslCertificate> &chain) const
{
    // The issuer of each certificate sent, and of each one found, as OpenSSL seeks them while it
    // builds a chain: those are the only trusted certificates it could have used. Without named
    // ones, the system's folder, as the handshake looked in it.
    QList<QSslCertificate> asked = chain;
    QList<QSslCertificate> anchors;
    QList<const X509_NAME *> issuers;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const X509_NAME *issuer = X509_get_issuer_name(static_cast<X509 *>(asked.at(i).handle()));
        if (!issuer || std::any_of(issuers.cbegin(), issuers.cend(),
                                   [issuer](const X509_NAME *seen) { return X509_NAME_cmp(seen, issuer) == 0; }))
            continue;
        issuers << issuer;
        const QList<QSslCertificate> found = m_named.isEmpty() ? NamedCertificates::withSubjectIn(m_system.folder, issuer)
                                                               : m_named.withSubject(issuer);
        for (const QSslCertificate &certificate : found) {
            if (!anchors.contains(certificate)) {
                anchors << certificate;
                asked << certificate;
            }
        }
    }
    return anchors;
}

QList<ChainError> TlsConfiguration::explained(const QList<QSslError> &handshakeErrors,
                                              const QList<QSslCertificate> &chain) const
{
    QList<ChainError> errors;
    const bool unnamed = std::any_of(handshakeErrors.cbegin(), handshakeErrors.cend(), [](const QSslError &error) {
        return error.error() == QSslError::UnspecifiedError;
    });
    // Qt has no name for some of what its handshake found (a key too short, a digest too weak, a
    // name constraint broken): the chain is verified again, rarely, to find OpenSSL's own.
    const QList<ChainError> again = unnamed ? verifyServerChain(chain, anchorsFor(chain)) : QList<ChainError>();
    for (const QSslError &error : handshakeErrors) {
        bool found = false;
        if (error.error() == QSslError::UnspecifiedError) {
            // One of OpenSSL's errors can reach Qt more than once.
            for (const ChainError &named : again) {
                if (named.opensslCode == 0 || named.error.certificate() != error.certificate())
                    continue;
                found = true;
                if (!errors.contains(named))
                    errors << named;
            }
        }
        if (!found)
            errors << ChainError{error};
    }
    return errors;
}

QList<ChainError> TlsConfiguration::verdict(const QList<QSslError> &handshakeErrors,
                                            const QList<QSslCertificate> &chain) const
{
    const bool anchorMissing = std::any_of(handshakeErrors.cbegin(), handshakeErrors.cend(),
                                           [](const QSslError &error) { return isAnchorMissing(error.error()); });
    // Without named certificates the handshake already looked in the system's store.
    if (m_named.isEmpty() || !anchorMissing || chain.isEmpty())
        return explained(handshakeErrors, chain);
    const QList<QSslCertificate> anchors = anchorsFor(chain);
    const QList<ChainError> anchored = anchors.isEmpty() ? QList<ChainError>() : verifyServerChain(chain, anchors);
    if (anchors.isEmpty() || std::any_of(anchored.cbegin(), anchored.cend(), [](const ChainError &error) {
            return isAnchorMissing(error.error.error());
        }))
        return explained(handshakeErrors, chain);
    // In the handshake's order, its verdict on the chain as the trusted certificates see it: all
    // but the name, which only the handshake checked.
    QList<ChainError> errors;
    bool placed = false;
    for (const QSslError &error : handshakeErrors) {
        if (isAnchorMissing(error.error())) {
            if (!placed)
                errors += anchored;
            placed = true;
        } else if (std::none_of(anchored.cbegin(), anchored.cend(),
                                [&error](const ChainError &seen) { return seen.error == error; })) {
            errors << ChainError{error};
        }
    }
    return errors;
}

QString TlsConfiguration::describe(const QList<ChainError> &errors)
{
    QStringList reasons;
    for (const ChainError &error : errors) {
        const QString reason = error.opensslCode != 0 ? reasonForCode(error.opensslCode) : reasonFor(error.error.error());
        if (!reasons.contains(reason))
            reasons << reason;
    }
    if (reasons.isEmpty())
        return Texts::tr("The certificate was not accepted.");
    // Each reason is a sentence of its own, so that no translation is glued into another.
    return reasons.join(QLatin1Char(' '));
}

#include "platform/TlsConfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslSocket>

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

// Certificates of a PEM file, or of every file in a folder; a name that gives none is a problem.
bool addFrom(const QString &variable, const QString &path, bool folder, QList<QSslCertificate> *into,
             QString *problem)
{
    QList<QSslCertificate> found;
    if (folder) {
        const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Readable);
        for (const QFileInfo &file : files)
            found += QSslCertificate::fromPath(file.filePath(), QSsl::Pem);
    } else {
        found = QSslCertificate::fromPath(path, QSsl::Pem);
    }
    if (found.isEmpty()) {
        *problem = Texts::tr("%1 names %2, which holds no certificates that can be read.").arg(variable, path);
        return false;
    }
    *into += found;
    return true;
}

}

TlsConfiguration::TlsConfiguration(const QProcessEnvironment &environment)
    : m_configuration(QSslConfiguration::defaultConfiguration())
{
    m_configuration.setProtocol(QSsl::TlsV1_2OrLater);
    m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QList<QSslCertificate> named;
    const QString file = environment.value(QStringLiteral("SSL_CERT_FILE"));
    if (!file.isEmpty() && !addFrom(QStringLiteral("SSL_CERT_FILE"), file, false, &named, &m_problem))
        return;
    // A list of folders, as OpenSSL reads it.
    const QStringList folders =
        environment.value(QStringLiteral("SSL_CERT_DIR")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!addFrom(QStringLiteral("SSL_CERT_DIR"), folder, true, &named, &m_problem))
            return;
    }
    if (!named.isEmpty()) {
        m_configuration.setCaCertificates(named);
        m_named = true;
    }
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
    // Without named certificates the handshake already looked in the system's store; so it did
    // where the named ones anchor the chain.
    if (!m_named || !anchorMissing)
        return handshakeErrors;
    // Everything else about the chain was checked by the handshake (dates, name, purpose,
    // signatures): what it could not find is a trusted root, which the system's store may have.
    if (chain.isEmpty())
        return handshakeErrors;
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

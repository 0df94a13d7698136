#include "platform/TlsConfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslSocket>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TlsConfiguration", text);
}

// The system's certificates are read once: they are needed only when extra ones join them.
const QList<QSslCertificate> &systemCertificates()
{
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

QString reasonFor(QSslError::SslError error)
{
    switch (error) {
    case QSslError::CertificateExpired:
        return tr("the certificate has expired");
    case QSslError::CertificateNotYetValid:
        return tr("the certificate is not valid yet");
    case QSslError::HostNameMismatch:
    case QSslError::SubjectIssuerMismatch:
        return tr("the certificate was issued for another name");
    case QSslError::SelfSignedCertificate:
        return tr("the certificate is self-signed and not trusted");
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
    case QSslError::PathLengthExceeded:
        return tr("the certificate is not trusted");
    case QSslError::CertificateRevoked:
    case QSslError::CertificateBlacklisted:
        return tr("the certificate has been revoked");
    case QSslError::NoPeerCertificate:
        return tr("the server sent no certificate");
    case QSslError::InvalidPurpose:
        return tr("the certificate is not meant for a web server");
    case QSslError::CertificateSignatureFailed:
    case QSslError::UnableToDecryptCertificateSignature:
    case QSslError::UnableToDecodeIssuerPublicKey:
    case QSslError::InvalidNotBeforeField:
    case QSslError::InvalidNotAfterField:
        return tr("the certificate is damaged or forged");
    default:
        return QSslError(error).errorString();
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
        *problem = tr("%1 names %2, which holds no certificates that can be read.").arg(variable, path);
        return false;
    }
    *into += found;
    return true;
}

}

QSslConfiguration TlsConfiguration::forEnvironment(const QProcessEnvironment &environment, QString *problem)
{
    problem->clear();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QList<QSslCertificate> extra;
    const QString file = environment.value(QStringLiteral("SSL_CERT_FILE"));
    if (!file.isEmpty() && !addFrom(QStringLiteral("SSL_CERT_FILE"), file, false, &extra, problem))
        return configuration;
    // A list of folders, as OpenSSL reads it.
    const QStringList folders =
        environment.value(QStringLiteral("SSL_CERT_DIR")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!addFrom(QStringLiteral("SSL_CERT_DIR"), folder, true, &extra, problem))
            return configuration;
    }
    // Naming certificates replaces the system's on-demand loading: the system's join them here.
    if (!extra.isEmpty())
        configuration.setCaCertificates(systemCertificates() + extra);
    return configuration;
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
        return tr("the certificate was not accepted");
    return reasons.join(tr(", and "));
}

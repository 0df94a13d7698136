#include "platform/NamedCertificates.h"

#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <openssl/asn1.h>
#include <openssl/x509.h>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(TlsConfiguration)
};

struct IndexedCertificate
{
    QByteArray der;
    unsigned long subjectHash = 0;
    std::optional<QSslCertificate> decoded;  // null when OpenSSL cannot decode it
};

}

struct NamedCertificates::IndexedFile
{
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;
    std::vector<IndexedCertificate> certificates;
    std::optional<bool> readable;  // holds a certificate that decodes
};

namespace {

using IndexedFile = NamedCertificates::IndexedFile;

// Files and what was decoded of them outlive each connection; a connection may be made from
// any thread.
QMutex cacheMutex;
QHash<QString, std::shared_ptr<IndexedFile>> &cache()
{
    static QHash<QString, std::shared_ptr<IndexedFile>> files;
    return files;
}

const QSslCertificate &decoded(IndexedCertificate &certificate)
{
    if (!certificate.decoded)
        certificate.decoded = QSslCertificate(certificate.der, QSsl::Der);
    return *certificate.decoded;
}

// Spaces, then a line's end, as Qt's reader of PEM wants them around its markers.
bool skipLineEnd(const QByteArray &pem, qsizetype *offset)
{
    while (*offset < pem.size() && pem.at(*offset) == ' ')
        ++*offset;
    if (*offset < pem.size() && pem.at(*offset) == '\n') {
        ++*offset;
        return true;
    }
    if (*offset + 1 < pem.size() && pem.at(*offset) == '\r' && pem.at(*offset + 1) == '\n') {
        *offset += 2;
        return true;
    }
    return false;
}

// The certificates' encodings in a PEM file, taken exactly where QSslCertificate::fromPath takes
// them, so that the same certificates are trusted as when Qt read them all.
QList<QByteArray> pemBlocks(const QByteArray &pem)
{
    static const QByteArray begin("-----BEGIN CERTIFICATE-----");
    static const QByteArray end("-----END CERTIFICATE-----");
    QList<QByteArray> blocks;
    qsizetype offset = 0;
    for (;;) {
        qsizetype start = pem.indexOf(begin, offset);
        if (start < 0)
            break;
        start += begin.size();
        if (!skipLineEnd(pem, &start))
            break;
        const qsizetype stop = pem.indexOf(end, start);
        if (stop < 0)
            break;
        offset = stop + end.size();
        if (offset < pem.size() && !skipLineEnd(pem, &offset))
            break;
        blocks << QByteArray::fromBase64(QByteArray::fromRawData(pem.constData() + start, stop - start));
    }
    return blocks;
}

// The hash of a certificate's subject, read from its encoding without decoding the rest (its
// public key above all). Certificate ::= SEQUENCE { TBSCertificate ::= SEQUENCE { [0] version
// OPTIONAL, serialNumber, signature, issuer, validity, subject, ... }, ... }. Nothing when the
// encoding is not laid out so.
std::optional<unsigned long> subjectHashOf(const QByteArray &der)
{
    const auto *at = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *const end = at + der.size();
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    // One header read at *p; false on a fault or an indefinite length.
    auto header = [&](const unsigned char **p) {
        const int flags = ASN1_get_object(p, &length, &tag, &tagClass, end - *p);
        return !(flags & 0x80) && flags != (V_ASN1_CONSTRUCTED | 1);
    };
    for (int depth = 0; depth < 2; ++depth) {
        if (!header(&at) || tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL)
            return std::nullopt;
    }
    const unsigned char *peek = at;
    if (!header(&peek))
        return std::nullopt;
    if (tagClass == V_ASN1_CONTEXT_SPECIFIC && tag == 0)
        at = peek + length;
    for (const int expected : {V_ASN1_INTEGER, V_ASN1_SEQUENCE, V_ASN1_SEQUENCE, V_ASN1_SEQUENCE}) {
        if (!header(&at) || tag != expected || tagClass != V_ASN1_UNIVERSAL)
            return std::nullopt;
        at += length;
    }
    const unsigned char *subject = at;
    if (!header(&at) || tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL)
        return std::nullopt;
    X509_NAME *name = d2i_X509_NAME(nullptr, &subject, at + length - subject);
    if (!name)
        return std::nullopt;
    int ok = 0;
    const unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &ok);
    X509_NAME_free(name);
    if (!ok)
        return std::nullopt;
    return hash;
}

std::shared_ptr<IndexedFile> index(const QString &path)
{
    auto file = std::make_shared<IndexedFile>();
    QFile device(path);
    // Text mode, as QSslCertificate::fromPath reads PEM.
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    for (QByteArray &der : pemBlocks(device.readAll())) {
        IndexedCertificate certificate;
        certificate.der = std::move(der);
        if (const std::optional<unsigned long> hash = subjectHashOf(certificate.der)) {
            certificate.subjectHash = *hash;
        } else {
            // Laid out unusually: decoded now, so that OpenSSL's reading decides as before.
            const QSslCertificate &whole = decoded(certificate);
            if (whole.isNull())
                continue;
            certificate.subjectHash =
                X509_NAME_hash_ex(X509_get_subject_name(static_cast<X509 *>(whole.handle())), nullptr, nullptr, nullptr);
        }
        file->certificates.push_back(std::move(certificate));
    }
    return file;
}

// The file at path as indexed, read again when it changed; cacheMutex is held.
std::shared_ptr<IndexedFile> indexed(const QString &path)
{
    const QFileInfo info(path);
    const QString key = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QFileInfo target(key);
    std::shared_ptr<IndexedFile> &known = cache()[key];
    if (known && known->size == target.size() && known->modified == target.lastModified()
        && known->changed == target.metadataChangeTime() && target.exists())
        return known;
    known = index(key);
    known->size = target.size();
    known->modified = target.lastModified();
    known->changed = target.metadataChangeTime();
    return known;
}

bool isReadable(IndexedFile &file)
{
    if (!file.readable) {
        file.readable = false;
        for (IndexedCertificate &certificate : file.certificates) {
            if (!decoded(certificate).isNull()) {
                file.readable = true;
                break;
            }
        }
    }
    return *file.readable;
}

}

NamedCertificates::NamedCertificates(const QProcessEnvironment &environment)
{
    const QMutexLocker lock(&cacheMutex);
    const auto unreadable = [this](const QString &variable, const QString &path) {
        m_problem = Texts::tr("%1 names %2, which holds no certificates that can be read.").arg(variable, path);
    };
    const QString file = environment.value(QStringLiteral("SSL_CERT_FILE"));
    if (!file.isEmpty()) {
        std::shared_ptr<IndexedFile> indexedFile = indexed(file);
        if (!isReadable(*indexedFile)) {
            unreadable(QStringLiteral("SSL_CERT_FILE"), file);
            return;
        }
        m_sources << indexedFile;
    }
    // A list of folders, as OpenSSL reads it; each counts with every file in it.
    const QStringList folders =
        environment.value(QStringLiteral("SSL_CERT_DIR")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        bool readable = false;
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
        for (const QFileInfo &entry : entries) {
            std::shared_ptr<IndexedFile> indexedFile = indexed(entry.filePath());
            if (!readable)
                readable = isReadable(*indexedFile);
            // Hash links lead to files of the folder itself.
            if (!m_sources.contains(indexedFile))
                m_sources << indexedFile;
        }
        if (!readable) {
            unreadable(QStringLiteral("SSL_CERT_DIR"), folder);
            return;
        }
    }
}

QList<QSslCertificate> NamedCertificates::withSubject(const X509_NAME *name) const
{
    int ok = 0;
    const unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &ok);
    if (!ok)
        return {};
    QList<QSslCertificate> found;
    const QMutexLocker lock(&cacheMutex);
    for (const std::shared_ptr<IndexedFile> &file : m_sources) {
        for (IndexedCertificate &certificate : file->certificates) {
            if (certificate.subjectHash != hash)
                continue;
            const QSslCertificate &candidate = decoded(certificate);
            if (candidate.isNull() || found.contains(candidate))
                continue;
            if (X509_NAME_cmp(X509_get_subject_name(static_cast<X509 *>(candidate.handle())), name) == 0)
                found << candidate;
        }
    }
    return found;
}

#include "platform/NamedCertificates.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>


namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(TlsConfiguration)
};

struct IndexedCertificate
{
    QByteArray base64;  // between its markers, as in the file
    unsigned long subjectHash = 0;
    std::optional<QSslCertificate> decoded;  // null when OpenSSL cannot decode it
};

}

struct NamedCertificates::IndexedFile
{
    // What tells that the file changed since it was read.
    off_t size = -1;
    timespec modified{};
    timespec changed{};
    std::vector<IndexedCertificate> certificates;
    std::optional<bool> readable;  // holds a certificate that decodes
};

namespace {

using IndexedFile = NamedCertificates::IndexedFile;

// Files and what was decoded of them outlive each connection; a connection may be made from
// any thread. Files are known by device and inode, so that the links of a folder to one file
// share its reading.
QMutex cacheMutex;
QHash<QPair<dev_t, ino_t>, std::shared_ptr<IndexedFile>> &cache()
{
    static QHash<QPair<dev_t, ino_t>, std::shared_ptr<IndexedFile>> files;
    return files;
}

const QSslCertificate &decoded(IndexedCertificate &certificate)
{
    if (!certificate.decoded)
        certificate.decoded = QSslCertificate(QByteArray::fromBase64(certificate.base64), QSsl::Der);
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
QList<QByteArray> pemBase64(const QByteArray &pem)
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
        blocks << pem.mid(start, stop - start);
    }
    return blocks;
}

// The hash of a certificate's subject, read from its encoding without decoding the rest (its
// public key above all). Certificate ::= SEQUENCE { TBSCertificate ::= SEQUENCE { [0] version
// OPTIONAL, serialNumber, signature, issuer, validity, subject, ... }, ... }. The encoding may be
// cut short after the subject (head); nothing when it is not laid out so.
std::optional<unsigned long> subjectHashOf(const QByteArray &der, bool head)
{
    const auto *at = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *const end = at + der.size();
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    // One header read at *p, its content within what there is; false on a fault or an
    // indefinite length. The two outer ones may go past a head.
    auto header = [&](const unsigned char **p, bool outer) {
        const unsigned char *const before = *p;
        const int flags = ASN1_get_object(p, &length, &tag, &tagClass, end - *p);
        if (*p == before || (flags & 1))
            return false;
        return !(flags & 0x80) || (outer && head);
    };
    // Faults found here are no one else's to report.
    ERR_set_mark();
    const auto forget = qScopeGuard([] { ERR_pop_to_mark(); });
    for (int depth = 0; depth < 2; ++depth) {
        if (!header(&at, true) || tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL)
            return std::nullopt;
    }
    const unsigned char *peek = at;
    if (!header(&peek, false))
        return std::nullopt;
    if (tagClass == V_ASN1_CONTEXT_SPECIFIC && tag == 0)
        at = peek + length;
    for (const int expected : {V_ASN1_INTEGER, V_ASN1_SEQUENCE, V_ASN1_SEQUENCE, V_ASN1_SEQUENCE}) {
        if (!header(&at, false) || tag != expected || tagClass != V_ASN1_UNIVERSAL)
            return std::nullopt;
        at += length;
    }
    const unsigned char *subject = at;
    if (!header(&at, false) || tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL)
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

// Enough of a certificate's base64 for the fields up to its subject in all but odd ones: the rest
// is decoded only when the certificate is.
constexpr qsizetype HeadCharacters = 1024;

std::shared_ptr<IndexedFile> index(const QString &path)
{
    auto file = std::make_shared<IndexedFile>();
    QFile device(path);
    // Text mode, as QSslCertificate::fromPath reads PEM.
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    for (QByteArray &base64 : pemBase64(device.readAll())) {
        IndexedCertificate certificate;
        certificate.base64 = std::move(base64);
        const bool head = certificate.base64.size() > HeadCharacters;
        std::optional<unsigned long> hash = subjectHashOf(
            QByteArray::fromBase64(QByteArray::fromRawData(certificate.base64.constData(),
                                                           std::min(certificate.base64.size(), HeadCharacters))),
            head);
        if (!hash && head)
            hash = subjectHashOf(QByteArray::fromBase64(certificate.base64), false);
        if (hash) {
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

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The regular file at path (a link followed) as indexed, read again when it changed; nothing
// when there is none. cacheMutex is held.
std::shared_ptr<IndexedFile> indexed(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    std::shared_ptr<IndexedFile> &known = cache()[qMakePair(status.st_dev, status.st_ino)];
    if (known && known->size == status.st_size && known->modified == status.st_mtim
        && known->changed == status.st_ctim)
        return known;
    known = index(path);
    known->size = status.st_size;
    known->modified = status.st_mtim;
    known->changed = status.st_ctim;
    return known;
}

// The names of a folder's entries that QDir lists by default: all but the hidden ones, sorted.
QStringList entryNames(const QString &folder)
{
    QStringList names;
    DIR *directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return names;
    while (const dirent *entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.')
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(directory);
    names.sort();
    return names;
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

// The certificates of the file whose subject is name, decoded, beside those found already.
// cacheMutex is held.
void addWithSubject(IndexedFile &file, unsigned long hash, const X509_NAME *name, QList<QSslCertificate> *found)
{
    for (IndexedCertificate &certificate : file.certificates) {
        if (certificate.subjectHash != hash)
            continue;
        const QSslCertificate &candidate = decoded(certificate);
        if (candidate.isNull() || found->contains(candidate))
            continue;
        if (X509_NAME_cmp(X509_get_subject_name(static_cast<X509 *>(candidate.handle())), name) == 0)
            *found << candidate;
    }
}

// As withSubjectIn, the hash already known; cacheMutex is held.
void addFromHashFolder(const QString &folder, unsigned long hash, const X509_NAME *name,
                       QList<QSslCertificate> *found)
{
    const QString stem = folder + QLatin1Char('/') + QStringLiteral("%1.").arg(hash, 8, 16, QLatin1Char('0'));
    for (int n = 0;; ++n) {
        const std::shared_ptr<IndexedFile> file = indexed(stem + QString::number(n));
        if (!file)
            break;
        addWithSubject(*file, hash, name, found);
    }
}

std::optional<unsigned long> hashOf(const X509_NAME *name)
{
    int ok = 0;
    const unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &ok);
    if (!ok)
        return std::nullopt;
    return hash;
}

}

SystemTrust SystemTrust::openssl()
{
    return {QFile::decodeName(X509_get_default_cert_file()), QFile::decodeName(X509_get_default_cert_dir())};
}

NamedCertificates::NamedCertificates(const QProcessEnvironment &environment, const SystemTrust &system)
{
    const QMutexLocker lock(&cacheMutex);
    const auto unreadable = [this](const QString &variable, const QString &path) {
        m_problem = Texts::tr("%1 names %2, which holds no certificates that can be read.").arg(variable, path);
    };
    const QString file = environment.value(QStringLiteral("SSL_CERT_FILE"));
    const QString folderList = environment.value(QStringLiteral("SSL_CERT_DIR"));
    m_named = !file.isEmpty() || !folderList.isEmpty();
    if (!m_named)
        return;
    // The half of the system's trust that neither variable replaces, as OpenSSL keeps it. It is
    // the system's: one that cannot be read is no problem of the user's.
    if (file.isEmpty()) {
        if (std::shared_ptr<IndexedFile> systemFile = indexed(system.file))
            m_sources << systemFile;
    }
    if (folderList.isEmpty())
        m_hashFolder = system.folder;
    if (!file.isEmpty()) {
        std::shared_ptr<IndexedFile> indexedFile = indexed(file);
        if (!indexedFile || !isReadable(*indexedFile)) {
            unreadable(QStringLiteral("SSL_CERT_FILE"), file);
            return;
        }
        m_sources << indexedFile;
    }
    // A list of folders, as OpenSSL reads it; each counts with every file in it (links to files
    // too), and a file that cannot be read holds nothing.
    const QStringList folders = folderList.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        bool readable = false;
        for (const QString &name : entryNames(folder)) {
            std::shared_ptr<IndexedFile> indexedFile = indexed(folder + QLatin1Char('/') + name);
            if (!indexedFile)
                continue;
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
    const std::optional<unsigned long> hash = hashOf(name);
    if (!hash)
        return {};
    QList<QSslCertificate> found;
    const QMutexLocker lock(&cacheMutex);
    for (const std::shared_ptr<IndexedFile> &file : m_sources)
        addWithSubject(*file, *hash, name, &found);
    if (!m_hashFolder.isEmpty())
        addFromHashFolder(m_hashFolder, *hash, name, &found);
    return found;
}

QList<QSslCertificate> NamedCertificates::withSubjectIn(const QString &hashFolder, const X509_NAME *name)
{
    const std::optional<unsigned long> hash = hashOf(name);
    if (!hash || hashFolder.isEmpty())
        return {};
    QList<QSslCertificate> found;
    const QMutexLocker lock(&cacheMutex);
    addFromHashFolder(hashFolder, *hash, name, &found);
    return found;
}

#pragma once

#include <memory>

#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QString>

#include <openssl/types.h>

// Where the system keeps its trusted certificates, as OpenSSL looks for them by default: a bundle
// file, and a folder read by subject hash ("<hash>.0", as c_rehash links them).
struct SystemTrust
{
    QString file;
    QString folder;
    // OpenSSL's own (on Debian /usr/lib/ssl/cert.pem and /usr/lib/ssl/certs, ca-certificates').
    static SystemTrust openssl();
};

// The certificates a connection trusts once SSL_CERT_FILE or SSL_CERT_DIR is set, found by
// subject. As OpenSSL reads the two, each takes the place of its own half of the system's trust:
// SSL_CERT_FILE that of the system's bundle, SSL_CERT_DIR that of its folder. A user who names
// only one keeps the other half of the system's; one who names both trusts only what they name.
//
// Decoding a certificate costs far more than reading it (OpenSSL 3 sets up a decoder for each
// public key: a folder like /etc/ssl/certs took 150 ms, on every connection). So each file is
// read once per process and its certificates indexed by subject while still encoded; one is
// decoded only when a chain asks for its subject. A file is read again once its size or times
// change. Every file of a folder counts, with or without hash links, as it always has.
class NamedCertificates
{
public:
    explicit NamedCertificates(const QProcessEnvironment &environment,
                               const SystemTrust &system = SystemTrust::openssl());

    // Empty when what is named can be used; otherwise it says why not.
    QString problem() const { return m_problem; }
    // Neither variable names anything: the system's trust is Qt's.
    bool isEmpty() const { return !m_named; }

    // The trusted certificates whose subject is name, decoded: the named ones and those of the
    // half of the system's trust that was not replaced.
    QList<QSslCertificate> withSubject(const X509_NAME *name) const;
    // The certificates of the subject in a folder read by subject hash, as OpenSSL reads the
    // system's folder: "<hash>.0", "<hash>.1", ... up to the first that is missing.
    static QList<QSslCertificate> withSubjectIn(const QString &hashFolder, const X509_NAME *name);

    struct IndexedFile;

private:
    bool m_named = false;
    QList<std::shared_ptr<IndexedFile>> m_sources;
    QString m_hashFolder;  // the system's folder, when SSL_CERT_DIR does not replace it
    QString m_problem;
};

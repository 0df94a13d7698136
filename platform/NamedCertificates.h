#pragma once

#include <memory>

#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QString>

#include <openssl/types.h>

// The certificates named by SSL_CERT_FILE and by the folders of SSL_CERT_DIR, found by subject.
//
// Decoding a certificate costs far more than reading it (OpenSSL 3 sets up a decoder for each
// public key: a folder like /etc/ssl/certs took 150 ms, on every connection). So each file is
// read once per process and its certificates indexed by subject while still encoded; one is
// decoded only when a chain asks for its subject. A file is read again once its size or times
// change. Every file of a folder counts, with or without hash links, as it always has.
class NamedCertificates
{
public:
    explicit NamedCertificates(const QProcessEnvironment &environment);

    // Empty when what is named can be used; otherwise it says why not.
    QString problem() const { return m_problem; }
    // Neither variable names anything.
    bool isEmpty() const { return m_sources.isEmpty(); }

    // The named certificates whose subject is name, decoded.
    QList<QSslCertificate> withSubject(const X509_NAME *name) const;

    struct IndexedFile;

private:
    QList<std::shared_ptr<IndexedFile>> m_sources;
    QString m_problem;
};

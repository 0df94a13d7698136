#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>

// An error found in a certificate chain: as Qt names it, and OpenSSL's own code where Qt has no
// name for it (a key too short, a digest too weak, a name its issuer may not certify), so that
// it can still be told in words.
struct ChainError
{
    QSslError error;
    int opensslCode = 0;  // X509_V_ERR_...; 0 when the error says it all
    bool operator==(const ChainError &other) const
    {
        return error == other.error && opensslCode == other.opensslCode;
    }
};

// What OpenSSL finds wrong with a server's chain (the leaf first, as the server sent it) when
// only anchors are trusted, checked as a TLS client's handshake checks it: a web server's
// purpose, the security level of the machine's TLS settings, every error in the chain reported.
// The name is not checked: the handshake did that. Expired anchors are left out, as Qt leaves
// them out of a connection's trusted certificates.
QList<ChainError> verifyServerChain(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &anchors);

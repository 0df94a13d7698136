#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>

// What OpenSSL finds wrong with a server's chain (the leaf first, as the server sent it) when
// only anchors are trusted, checked as a TLS client's handshake checks it: a web server's
// purpose, the security level of the machine's TLS settings, every error in the chain reported.
// The name is not checked: the handshake did that. Expired anchors are left out, as Qt leaves
// them out of a connection's trusted certificates.
QList<QSslError> verifyServerChain(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &anchors);

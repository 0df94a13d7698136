/*
 * Builds the text that answers a sign-in challenge: the base64 pair for Basic, or for Digest a
 * hash over the credentials, the request and the nonces. Digest() takes the challenge as
 * AuthChallenge read it, hashes the raw values through hexHash(), and escapes them with quoted()
 * only when it writes the field. Nothing is kept between calls, so the caller brings the nonce
 * count and the client nonce.
 */
#include "transfer/AuthAnswer.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace AuthAnswer {

namespace {

using AuthChallenge::DigestAlgorithm;

QByteArray hexHash(DigestAlgorithm algorithm, QByteArrayView data)
{
    const bool sha256 = algorithm == DigestAlgorithm::Sha256 || algorithm == DigestAlgorithm::Sha256Sess;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(data.data(), size_t(data.size()), out, &size, sha256 ? EVP_sha256() : EVP_md5(), nullptr))
        return {};
    // Lower-case hex, 32 digits for MD5 and 64 for SHA-256. Digest() hashes its first results
    // again in this form, not as raw bytes.
    return QByteArray(reinterpret_cast<const char *>(out), int(size)).toHex();
}

const char *algorithmName(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::Md5: return "MD5";
    case DigestAlgorithm::Md5Sess: return "MD5-sess";
    case DigestAlgorithm::Sha256: return "SHA-256";
    case DigestAlgorithm::Sha256Sess: return "SHA-256-sess";
    }
    return "MD5";
}

QByteArray quoted(QByteArrayView value)
{
    QByteArray out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

}

QByteArray Basic(const Credentials &credentials)
{
    return "Basic " + (credentials.user + QLatin1Char(':') + credentials.password).toUtf8().toBase64();
}

QByteArray Digest(const AuthChallenge::Challenge &challenge, const Credentials &credentials,
                  QByteArrayView method, QByteArrayView uri, quint32 nonceCount, QByteArrayView cnonce)
{
    const QByteArray user = credentials.user.toUtf8();
    if (user.contains('\r') || user.contains('\n') || user.contains('\0'))
        return {};
    const QByteArray clientNonce = cnonce.toByteArray();
    const QByteArray requestUri = uri.toByteArray();
    const DigestAlgorithm algorithm = challenge.algorithm;
    const bool session = algorithm == DigestAlgorithm::Md5Sess || algorithm == DigestAlgorithm::Sha256Sess;
    QByteArray ha1 = hexHash(algorithm, user + ':' + challenge.realm + ':' + credentials.password.toUtf8());
    // The -sess forms hash the first result again with both nonces, so the client nonce counts
    // here even without qop.
    if (session)
        ha1 = hexHash(algorithm, ha1 + ':' + challenge.nonce + ':' + clientNonce);
    const QByteArray ha2 = hexHash(algorithm, method.toByteArray() + ':' + requestUri);
    // Eight hex digits with zeros in front: the 1st use gives 00000001, the 26th 0000001a. The
    // same text goes into the hash and the field.
    const QByteArray nc = QByteArray::number(nonceCount, 16).rightJustified(8, '0');
    const QByteArray response = challenge.qopAuth
        ? hexHash(algorithm, ha1 + ':' + challenge.nonce + ':' + nc + ':' + clientNonce + ":auth:" + ha2)
        : hexHash(algorithm, ha1 + ':' + challenge.nonce + ':' + ha2);

    QByteArray field = "Digest username=" + quoted(user) + ", realm=" + quoted(challenge.realm)
                       + ", nonce=" + quoted(challenge.nonce) + ", uri=" + quoted(uri)
                       + ", algorithm=" + algorithmName(algorithm);
    if (challenge.qopAuth)
        field += ", qop=auth, nc=" + nc;
    // A -sess answer without qop still names the client nonce, because the server needs it to form
    // the same ha1.
    if (challenge.qopAuth || session)
        field += ", cnonce=" + quoted(cnonce);
    field += ", response=" + quoted(response);
    if (challenge.hasOpaque)
        field += ", opaque=" + quoted(challenge.opaque);
    return field;
}

QByteArray NewClientNonce()
{
    unsigned char bytes[16];
    // RAND_bytes gives 1 only on success; the nonce is then 32 hex digits, and otherwise empty.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex();
}

}

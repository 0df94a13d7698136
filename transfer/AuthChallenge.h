#pragma once

#include <optional>

#include <QByteArray>
#include <QList>

// What a 401's WWW-Authenticate or a 407's Proxy-Authenticate asks for (RFC 9110 §11), and which
// of the challenges offered is answered.
namespace AuthChallenge {

enum class Scheme { Basic, Digest };

// RFC 7616's algorithms; the -sess forms hash the client's nonce into the secret.
enum class DigestAlgorithm { Md5, Md5Sess, Sha256, Sha256Sess };

struct Challenge
{
    Scheme scheme = Scheme::Basic;
    QByteArray realm;  // as the server gave it, unescaped; may be empty for Basic
    // Digest alone:
    DigestAlgorithm algorithm = DigestAlgorithm::Md5;
    QByteArray nonce;
    QByteArray opaque;
    bool hasOpaque = false;
    bool qopAuth = false;  // the server offers qop=auth; without qop, RFC 2069's answer
    bool stale = false;    // the nonce expired, the password was right: answer again unasked
};

struct Choice
{
    std::optional<Challenge> challenge;  // the strongest that can be answered
    QByteArray unsupported;  // the first scheme offered that cannot be answered ("NTLM", "Digest SHA-512-256")
    bool malformed = false;  // a field or a challenge could not be read
};

// Reads every value of the field, each a list of challenges, and takes the strongest:
// Digest with SHA-256 before Digest with MD5 before Basic, the first of equals. A field whose
// syntax breaks is dropped whole (where one challenge ends is no longer known), and so is a
// Digest challenge without realm or nonce.
Choice Strongest(const QList<QByteArray> &fieldValues);

}

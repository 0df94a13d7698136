#pragma once

#include <QByteArray>
#include <QString>

// A digest of a whole file in one of the algorithms that the program can compute.
struct Digest
{
    enum class Algorithm { Md5, Sha1, Sha256, Sha384, Sha512 };
    Algorithm algorithm = Algorithm::Sha256;
    QByteArray value;  // the raw bytes

    // "SHA-256", as the user reads it.
    static QString name(Algorithm algorithm);
    // The length of a value in bytes.
    static int size(Algorithm algorithm);
    QString name() const { return name(algorithm); }
    QByteArray hex() const { return value.toHex(); }
    bool operator==(const Digest &) const = default;
};

/*
 * Maps each algorithm to the name shown to the user and to the length of its raw value in bytes;
 * the hex form is twice as long.
 */
#include "platform/Digest.h"

QString Digest::name(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::Md5: return QStringLiteral("MD5");
    case Algorithm::Sha1: return QStringLiteral("SHA-1");
    case Algorithm::Sha256: return QStringLiteral("SHA-256");
    case Algorithm::Sha384: return QStringLiteral("SHA-384");
    case Algorithm::Sha512: return QStringLiteral("SHA-512");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

int Digest::size(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::Md5: return 16;
    case Algorithm::Sha1: return 20;
    case Algorithm::Sha256: return 32;
    case Algorithm::Sha384: return 48;
    case Algorithm::Sha512: return 64;
    }
    return 0;
}

#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Digest.h"

// What the file is expected to hash to, as the link, the server and the command line say. Each
// source is read on its own; combine() puts them together and finds the ones that disagree.
namespace ExpectedDigest {

// Who gave a digest, for the messages. A digest from before connecting, once combined, may
// have come from either of the two.
enum class Source { Link, CommandLine, LinkOrCommandLine, Server, ServerAfterBody };

// A source read: a digest, nothing (the source gives none), or a refusal with its reason.
struct Parsed
{
    std::optional<Digest> digest;
    QString error;  // not empty: the source is refused
};

// The link's fragment as package indexes write it: "#sha256=HEX", also sha512, sha384, sha1
// and md5. A fragment that names no digest gives nothing; one that names an algorithm that
// cannot be computed, or holds a value that is not its hex, is refused.
Parsed fromUrl(const QString &url);
// "sha-256=HEX" (also "sha256=HEX"), as given to --checksum; refused as the fragment is.
Parsed fromCommandLine(const QString &value);
// The digest of the whole file an answer gives: its Repr-Digest (RFC 9530) for a 200 or a
// 206, whose digest is the whole representation's, or the older Digest (RFC 3230) for a 200.
// Only SHA-256 and SHA-512 are taken; other algorithms (MD5 and SHA-1 among them) and values
// that cannot be read are passed over: the answer is no worse than one without them.
std::optional<Digest> fromHeader(const QByteArray &header);
// The digest of the whole file a chunked answer's trailer fields give: their Repr-Digest, which
// RFC 9530 lets a server send after the body, and which is the whole representation's as in a
// header. The older Digest has no such use and is not read there.
std::optional<Digest> fromTrailer(const QByteArray &trailer);

// The digests of the sources together, one per algorithm; refused when two of the same
// algorithm differ (sources says who gave each, in the order given).
struct Combined
{
    QList<Digest> digests;
    QString error;
};
Combined combine(const QList<Digest> &digests, const QList<Source> &sources);
// What a download of the URL (as typed, with its fragment) is expected to hash to, beside the
// digest given on the command line: refused when the link's cannot be used or the two disagree.
Combined beforeConnecting(const QString &url, const std::optional<Digest> &given);

}

/*
 * Turns the texts that can carry a digest (a link's fragment, the --checksum value, an answer's
 * header or trailer fields) into Digest values, and merges them into one per algorithm. What the
 * user gives is read strictly: an unknown algorithm or a malformed value comes back as an error to
 * show. What the server gives is read leniently: an unusable value is skipped and the next one
 * tried. beforeConnecting() merges the user's two sources through combine(); the server's digests
 * are returned singly for the caller to merge. No state is kept between calls.
 */
#include "transfer/ExpectedDigest.h"

#include <QCoreApplication>
#include <QUrl>

#include "transfer/Response.h"

namespace {

using Algorithm = Digest::Algorithm;

// The context this file's texts are translated in.
struct Texts
{
    // Gives the free functions here a static tr() without a QObject.
    Q_DECLARE_TR_FUNCTIONS(ExpectedDigest)
};

// Names as links and command lines write them: lower case, with or without the dash.
std::optional<Algorithm> algorithmNamed(QByteArray name)
{
    name = name.toLower();
    // Dashes go wherever they stand, so "SHA-256" becomes "sha256" and is known, while "sha3-256"
    // becomes "sha3256" and is not.
    name.replace('-', "");
    if (name == "md5")
        return Algorithm::Md5;
    if (name == "sha1")
        return Algorithm::Sha1;
    if (name == "sha256")
        return Algorithm::Sha256;
    if (name == "sha384")
        return Algorithm::Sha384;
    if (name == "sha512")
        return Algorithm::Sha512;
    return std::nullopt;
}

// A name that reads as a digest algorithm's, known or not: "sha3-256", "blake2b", "md4".
bool looksLikeAlgorithm(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    if (!(lower.startsWith("sha") || lower.startsWith("md") || lower.startsWith("blake")))
        return false;
    for (char c : lower) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// True for an empty text as well; the caller's length test rules that out.
bool isHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// "name=HEX" as a link or a command line gives it; fromLink says which, for the messages.
ExpectedDigest::Parsed fromHexPair(const QByteArray &pair, bool fromLink)
{
    ExpectedDigest::Parsed parsed;
    const qsizetype equals = pair.indexOf('=');
    const QByteArray name = pair.left(equals);
    // Without an equals sign the name and the value are both empty, and the pair is refused for
    // its algorithm.
    const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    const std::optional<Algorithm> algorithm = algorithmNamed(name);
    if (!algorithm) {
        parsed.error = (fromLink ? Texts::tr("The link names the digest algorithm \"%1\", which cannot be "
                                             "checked; sha256, sha512, sha384, sha1 and md5 can.")
                                 : Texts::tr("--checksum names the digest algorithm \"%1\", which cannot be "
                                             "checked; sha256, sha512, sha384, sha1 and md5 can."))
                           .arg(QString::fromUtf8(name).left(40));
        return parsed;
    }
    // Two digits a byte: SHA-256 has 32 bytes, so 64 digits. The digits are checked first because
    // fromHex() skips characters that are not hex and would return a shorter digest without
    // complaint.
    if (value.size() != 2 * Digest::size(*algorithm) || !isHex(value)) {
        parsed.error = (fromLink ? Texts::tr("The link gives a %1 digest that is not %2 hexadecimal digits.")
                                 : Texts::tr("--checksum gives a %1 digest that is not %2 hexadecimal digits."))
                           .arg(Digest::name(*algorithm))
                           .arg(2 * Digest::size(*algorithm));
        return parsed;
    }
    parsed.digest = Digest{*algorithm, QByteArray::fromHex(value)};
    return parsed;
}

std::optional<QByteArray> base64Value(QByteArrayView text)
{
    // By default Qt skips characters outside the alphabet; this option makes them a failure, so a
    // damaged value is not taken for another one.
    const auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

// The members of a comma-separated list "name=value;params, ..." of every line of the field.
QList<std::pair<QByteArray, QByteArray>> members(const QByteArray &header, QByteArrayView field)
{
    QList<std::pair<QByteArray, QByteArray>> found;
    for (const QByteArray &line : Response::FieldValues(header, field)) {
        // Base64 uses neither comma nor semicolon, so splitting at the one and cutting at the
        // other leaves the values whole.
        for (const QByteArray &member : line.split(',')) {
            QByteArray item = member.trimmed();
            if (const qsizetype params = item.indexOf(';'); params >= 0)
                item.truncate(params);
            // The first equals sign ends the name; later ones are base64 padding and belong to the
            // value.
            const qsizetype equals = item.indexOf('=');
            if (equals <= 0)
                continue;
            // Only the name is lowered, to match the accepted names; in base64 the case of a
            // letter counts.
            found.append({item.left(equals).trimmed().toLower(), item.mid(equals + 1).trimmed()});
        }
    }
    return found;
}

// The first of the members that names a computable algorithm with a readable value, in the
// order of preference (SHA-256 first: it is computed anyway).
std::optional<Digest> firstUsable(const QList<std::pair<QByteArray, QByteArray>> &found,
                                  const QList<std::pair<QByteArray, Algorithm>> &accepted,
                                  bool structuredBytes)
{
    // The accepted names form the outer loop, so their order decides, not the field's: for
    // "sha-512=..., sha-256=..." the SHA-256 is returned. If no SHA-256 member is readable,
    // SHA-512 gets its turn.
    for (const auto &[name, algorithm] : accepted) {
        for (const auto &[memberName, value] : found) {
            if (memberName != name)
                continue;
            QByteArrayView text = value;
            // A lone ":" both starts and ends with a colon; without the size test sliced() would
            // be asked for -1 bytes.
            if (structuredBytes) {
                // An RFC 8941 byte sequence: ":BASE64:".
                if (text.size() < 2 || !text.startsWith(':') || !text.endsWith(':'))
                    continue;
                text = text.sliced(1, text.size() - 2);
            }
            const std::optional<QByteArray> bytes = base64Value(text);
            if (bytes && bytes->size() == Digest::size(algorithm))
                return Digest{algorithm, *bytes};
        }
    }
    return std::nullopt;
}

}

namespace ExpectedDigest {

namespace {

// The Repr-Digest among the fields. RFC 9530's registry: sha-256 and sha-512 are the active ones.
std::optional<Digest> representationDigest(const QByteArray &fields)
{
    return firstUsable(members(fields, "Repr-Digest:"),
                       {{"sha-256", Algorithm::Sha256}, {"sha-512", Algorithm::Sha512}}, true);
}

// One line of a disagreement: who gave the digest, and its value.
QString givenLine(Source source, const Digest &digest)
{
    const QString hex = QString::fromLatin1(digest.hex());
    switch (source) {
    case Source::Link: return Texts::tr("The link: %1", "a digest as the link gives it").arg(hex);
    case Source::CommandLine: return Texts::tr("--checksum: %1", "a digest as --checksum gives it").arg(hex);
    case Source::Server: return Texts::tr("The server: %1", "a digest as the server's answer gives it").arg(hex);
    case Source::ServerAfterBody:
        return Texts::tr("The server, after the file: %1", "a digest as the trailer fields after a chunked body give it")
            .arg(hex);
    // Listed rather than left to a default, so the compiler can warn when a new Source has no line
    // here.
    case Source::LinkOrCommandLine: break;
    }
    return Texts::tr("The link or --checksum: %1", "a digest given before connecting").arg(hex);
}

}

Parsed fromUrl(const QString &url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {};
    // Decoded before the equals sign is looked for, so "#sha256%3D..." reads like "#sha256=...".
    const QByteArray fragment = QUrl::fromPercentEncoding(url.mid(hash + 1).toUtf8()).toUtf8();
    const qsizetype equals = fragment.indexOf('=');
    // "#page=3" or "#top" is a place in the file, not a digest.
    if (equals <= 0 || !looksLikeAlgorithm(fragment.left(equals)))
        return {};
    // "#sha3-256=..." gets this far and is refused as an algorithm that cannot be checked, rather
    // than ignored like "#page=3".
    return fromHexPair(fragment, true);
}

Parsed fromCommandLine(const QString &value)
{
    // No looksLikeAlgorithm() test here: whatever is given to --checksum is meant as a digest, so
    // "crc=1" is an error.
    return fromHexPair(value.trimmed().toUtf8(), false);
}

std::optional<Digest> fromHeader(const QByteArray &header)
{
    const auto status = Response::ParseStatus(header);
    if (!status || (status->code != 200 && status->code != 206))
        return std::nullopt;
    const std::optional<Digest> representation = representationDigest(header);
    // A usable Repr-Digest wins. Without one, a 206 gives nothing, and only a 200 goes on to the
    // older field, whose base64 stands without colons.
    if (representation || status->code != 200)
        return representation;
    // RFC 3230's instance digest, names without regard to case. Its MD5 and SHA-1 ("SHA") are
    // passed over: a body made to match either can be made by anyone.
    return firstUsable(members(header, "Digest:"),
                       {{"sha-256", Algorithm::Sha256}, {"sha-512", Algorithm::Sha512}}, false);
}

std::optional<Digest> fromTrailer(const QByteArray &trailer)
{
    return representationDigest(trailer);
}

Combined combine(const QList<Digest> &digests, const QList<Source> &sources)
{
    Combined combined;
    QList<Source> givenBy;
    for (qsizetype i = 0; i < digests.size(); ++i) {
        const Digest &digest = digests.at(i);
        const Source source = sources.value(i, Source::LinkOrCommandLine);
        qsizetype same = -1;
        for (qsizetype j = 0; j < combined.digests.size(); ++j) {
            if (combined.digests.at(j).algorithm == digest.algorithm)
                same = j;
        }
        // givenBy grows in step with combined.digests, so one index serves both. An equal value
        // for a known algorithm adds nothing and the first giver stays;
        // DownloadDigests::joinExpected() relies on this when it resizes its own list of givers.
        if (same < 0) {
            combined.digests.append(digest);
            givenBy.append(source);
        } else if (combined.digests.at(same).value != digest.value) {
            combined.error = Texts::tr("The %1 digests given for the file disagree.\n%2\n%3",
                                       "%2, %3: who gave which digest, a line each")
                                 .arg(digest.name(), givenLine(givenBy.at(same), combined.digests.at(same)),
                                      givenLine(source, digest));
            // A refusal carries no digests, not even those that agreed.
            combined.digests.clear();
            return combined;
        }
    }
    return combined;
}

Combined beforeConnecting(const QString &url, const std::optional<Digest> &given)
{
    const Parsed fromLink = fromUrl(url);
    // A link that is refused stops here, even when --checksum gave a good digest.
    if (!fromLink.error.isEmpty())
        return {{}, fromLink.error};
    QList<Digest> digests;
    QList<Source> sources;
    if (fromLink.digest) {
        digests.append(*fromLink.digest);
        // Link and command line are still told apart here, so a disagreement can name each;
        // DownloadDigests::expect() later records them as either.
        sources.append(Source::Link);
    }
    if (given) {
        digests.append(*given);
        sources.append(Source::CommandLine);
    }
    return combine(digests, sources);
}

}

/*
 * Feeds links, command-line values, response headers and lists of digests straight to the
 * ExpectedDigest functions, with no server or file involved. The digests come from one short text
 * hashed by Qt, so the expected values do not depend on the parser under test. The three parser
 * tests flatten a result into a string with said() and compare it with what expected() builds; the
 * combining test checks a count and an error message instead. A link or command-line value that is
 * wrong must give an error, while a bad digest in a header must count as none.
 */
#include <QCryptographicHash>
#include <QTest>

#include "transfer/ExpectedDigest.h"

namespace {

using Algorithm = Digest::Algorithm;

// 23 bytes with the newline, which the Content-Length and the Content-Range in the header rows
// below repeat; change them together.
const QByteArray Body = "The file as published.\n";

QByteArray hashOf(Algorithm algorithm, const QByteArray &bytes = Body)
{
    // SHA-256 is the fallback of this chain, so an algorithm added to Digest needs its own branch
    // here, or its rows would quietly carry a SHA-256 value.
    const QCryptographicHash::Algorithm qt = algorithm == Algorithm::Md5    ? QCryptographicHash::Md5
                                           : algorithm == Algorithm::Sha1   ? QCryptographicHash::Sha1
                                           : algorithm == Algorithm::Sha384 ? QCryptographicHash::Sha384
                                           : algorithm == Algorithm::Sha512 ? QCryptographicHash::Sha512
                                                                            : QCryptographicHash::Sha256;
    return QCryptographicHash::hash(bytes, qt);
}

QByteArray hexOf(Algorithm algorithm) { return hashOf(algorithm).toHex(); }
QByteArray base64Of(Algorithm algorithm) { return hashOf(algorithm).toBase64(); }

// "" for no digest, "error" for a refusal, else "SHA-256 <hex>".
QString said(const ExpectedDigest::Parsed &parsed)
{
    // The error is looked at first so that a result with both an error and a digest gets a text
    // that no row expects, and its row fails.
    if (!parsed.error.isEmpty())
        return parsed.digest ? QStringLiteral("error with a digest") : QStringLiteral("error");
    return parsed.digest ? parsed.digest->name() + QLatin1Char(' ') + QString::fromLatin1(parsed.digest->hex())
                         : QString();
}

// The hex is in lower case, as toHex() gives it, so a digest parsed from capitals has to come out
// in lower case to match.
QString expected(Algorithm algorithm)
{
    return Digest::name(algorithm) + QLatin1Char(' ') + QString::fromLatin1(hexOf(algorithm));
}

}

class TestExpectedDigest : public QObject
{
    Q_OBJECT
private slots:
    void fromUrl_data();
    void fromUrl();
    void fromCommandLine_data();
    void fromCommandLine();
    void fromHeader_data();
    void fromHeader();
    void combine_data();
    void combine();
};

void TestExpectedDigest::fromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("result");
    const QString base = QStringLiteral("https://files.example/pkg-1.0.tar.gz");
    const auto row = [&](const char *name, const QString &fragment, const QString &result) {
        QTest::newRow(name) << base + fragment << result;
    };
    row("no fragment", QString(), QString());
    // A fragment with an equals sign is not yet a digest: this one passes quietly, while
    // "#blake2b=" below is refused.
    row("a place in the file", QStringLiteral("#page=3"), QString());
    row("a name alone", QStringLiteral("#sha256"), QString());
    row("sha256", QStringLiteral("#sha256=") + hexOf(Algorithm::Sha256), expected(Algorithm::Sha256));
    row("sha256 in capitals", QStringLiteral("#SHA256=") + hexOf(Algorithm::Sha256).toUpper(),
        expected(Algorithm::Sha256));
    row("sha-256 with its dash", QStringLiteral("#sha-256=") + hexOf(Algorithm::Sha256), expected(Algorithm::Sha256));
    row("sha512", QStringLiteral("#sha512=") + hexOf(Algorithm::Sha512), expected(Algorithm::Sha512));
    row("sha384", QStringLiteral("#sha384=") + hexOf(Algorithm::Sha384), expected(Algorithm::Sha384));
    row("sha1", QStringLiteral("#sha1=") + hexOf(Algorithm::Sha1), expected(Algorithm::Sha1));
    row("md5", QStringLiteral("#md5=") + hexOf(Algorithm::Md5), expected(Algorithm::Md5));
    // The value is well-formed hex of 128 digits, so the name alone must cause the refusal.
    row("unknown algorithm", QStringLiteral("#blake2b=") + hexOf(Algorithm::Sha512), QStringLiteral("error"));
    row("sha3", QStringLiteral("#sha3-256=") + hexOf(Algorithm::Sha256), QStringLiteral("error"));
    // The length stays at 64 digits and just the characters are wrong. This needs an 'a' in the
    // hash: with another Body that has none, the value would stay valid and the row would fail.
    row("not hex", QStringLiteral("#sha256=") + hexOf(Algorithm::Sha256).replace('a', 'g'), QStringLiteral("error"));
    // 62 digits still make whole bytes, 31 of them, so it is the length for SHA-256 that must be
    // checked, not just an even count.
    row("too short", QStringLiteral("#sha256=") + hexOf(Algorithm::Sha256).chopped(2), QStringLiteral("error"));
    // 40 digits, right for SHA-1 but not for the algorithm named.
    row("another algorithm's length", QStringLiteral("#sha256=") + hexOf(Algorithm::Sha1), QStringLiteral("error"));
    row("empty value", QStringLiteral("#sha256="), QStringLiteral("error"));
}

void TestExpectedDigest::fromUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, result);
    QCOMPARE(said(ExpectedDigest::fromUrl(url)), result);
}

void TestExpectedDigest::fromCommandLine_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("sha-256") << QStringLiteral("sha-256=") + hexOf(Algorithm::Sha256) << expected(Algorithm::Sha256);
    QTest::newRow("sha256") << QStringLiteral("sha256=") + hexOf(Algorithm::Sha256) << expected(Algorithm::Sha256);
    QTest::newRow("SHA-512") << QStringLiteral("SHA-512=") + hexOf(Algorithm::Sha512) << expected(Algorithm::Sha512);
    QTest::newRow("md5") << QStringLiteral("md5=") + hexOf(Algorithm::Md5) << expected(Algorithm::Md5);
    QTest::newRow("unknown algorithm") << QStringLiteral("crc32=1a2b3c4d") << QStringLiteral("error");
    // In a link, a fragment without an equals sign is no digest; here the user gave a value on
    // purpose, so it is an error.
    QTest::newRow("no algorithm") << QString::fromLatin1(hexOf(Algorithm::Sha256)) << QStringLiteral("error");
    QTest::newRow("not hex") << QStringLiteral("sha-256=") + hexOf(Algorithm::Sha256).replace('0', 'x')
                             << QStringLiteral("error");
    // 32 bytes make 44 characters in base64, against 64 in hex.
    QTest::newRow("base64 in place of hex") << QStringLiteral("sha-256=") + base64Of(Algorithm::Sha256)
                                            << QStringLiteral("error");
}

void TestExpectedDigest::fromCommandLine()
{
    QFETCH(QString, value);
    QFETCH(QString, result);
    QCOMPARE(said(ExpectedDigest::fromCommandLine(value)), result);
}

void TestExpectedDigest::fromHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("result");
    // Both headers end with a line break so that a row can append its field directly. The appended
    // field has no line break of its own, so the last field must also be read when the data simply
    // ends.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 23\r\n";
    const QByteArray partial = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-22/23\r\n";
    const QByteArray sha256 = base64Of(Algorithm::Sha256);
    const QByteArray sha512 = base64Of(Algorithm::Sha512);
    QTest::newRow("none") << ok << QString();
    QTest::newRow("Repr-Digest sha-256") << ok + "Repr-Digest: sha-256=:" + sha256 + ":" << expected(Algorithm::Sha256);
    QTest::newRow("Repr-Digest sha-512") << ok + "Repr-Digest: sha-512=:" + sha512 + ":" << expected(Algorithm::Sha512);
    // SHA-512 stands first in the field, so the choice goes by algorithm and not by position.
    QTest::newRow("Repr-Digest both, sha-256 taken")
        << ok + "Repr-Digest: sha-512=:" + sha512 + ":, sha-256=:" + sha256 + ":" << expected(Algorithm::Sha256);
    QTest::newRow("Repr-Digest in a 206 names the whole file")
        << partial + "Repr-Digest: sha-256=:" + sha256 + ":" << expected(Algorithm::Sha256);
    QTest::newRow("Repr-Digest unknown algorithm ignored")
        << ok + "Repr-Digest: sha3-256=:" + sha256 + ":" << QString();
    QTest::newRow("Repr-Digest unknown beside a known one")
        << ok + "Repr-Digest: blake3=:" + sha256 + ":, sha-256=:" + sha256 + ":" << expected(Algorithm::Sha256);
    // One character is swapped for '*', which keeps the length at 44 and leaves the alphabet as
    // the sole fault.
    QTest::newRow("Repr-Digest malformed base64 ignored")
        << ok + "Repr-Digest: sha-256=:" + sha256.left(10) + "*" + sha256.mid(11) + ":" << QString();
    QTest::newRow("Repr-Digest without colons ignored")
        << ok + "Repr-Digest: sha-256=" + sha256 << QString();
    // Valid base64, but it decodes to 64 bytes where SHA-256 has 32.
    QTest::newRow("Repr-Digest of another algorithm's length ignored")
        << ok + "Repr-Digest: sha-256=:" + sha512 + ":" << QString();
    QTest::newRow("Repr-Digest with a parameter")
        << ok + "Repr-Digest: sha-256=:" + sha256 + ":;a=1" << expected(Algorithm::Sha256);
    QTest::newRow("Digest SHA-256") << ok + "Digest: SHA-256=" + sha256 << expected(Algorithm::Sha256);
    QTest::newRow("Digest SHA-512") << ok + "Digest: sha-512=" + sha512 << expected(Algorithm::Sha512);
    // A server's MD5 or SHA-1 ("SHA", RFC 3230) is not taken: anyone can forge a body to match.
    QTest::newRow("Digest md5 ignored") << ok + "Digest: MD5=" + base64Of(Algorithm::Md5) << QString();
    QTest::newRow("Digest SHA ignored") << ok + "Digest: SHA=" + base64Of(Algorithm::Sha1) << QString();
    // An entry that is not taken must not end the reading of the list.
    QTest::newRow("Digest md5 beside SHA-256")
        << ok + "Digest: MD5=" + base64Of(Algorithm::Md5) + ",SHA-256=" + sha256 << expected(Algorithm::Sha256);
    QTest::newRow("Digest unknown ignored") << ok + "Digest: UNIXsum=1234" << QString();
    QTest::newRow("Digest malformed base64 ignored") << ok + "Digest: SHA-256=!!" + sha256 << QString();
    // The same 206 with Repr-Digest gives a digest above, since that field describes the whole
    // file whatever range is sent.
    QTest::newRow("Digest in a 206 may be of the part") << partial + "Digest: SHA-256=" + sha256 << QString();
    // Digest comes first and offers SHA-256, which wins inside one field, yet the SHA-512 is
    // expected: the choice of field comes before the choice of algorithm.
    QTest::newRow("Repr-Digest before Digest")
        << ok + "Digest: SHA-256=" + sha256 + "\r\nRepr-Digest: sha-512=:" + sha512 + ":" << expected(Algorithm::Sha512);
    QTest::newRow("an error's digest is not the file's")
        << QByteArray("HTTP/1.1 404 Not Found\r\nRepr-Digest: sha-256=:" + sha256 + ":") << QString();
}

void TestExpectedDigest::fromHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, result);
    const std::optional<Digest> digest = ExpectedDigest::fromHeader(header);
    // fromHeader() has no error to return, so an empty one is filled in to reuse said(); an
    // ignored field and an absent one both compare as the empty string.
    QCOMPARE(said({digest, QString()}), result);
}

void TestExpectedDigest::combine_data()
{
    QTest::addColumn<QList<Digest>>("digests");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("refused");
    const Digest sha256{Algorithm::Sha256, hashOf(Algorithm::Sha256)};
    const Digest otherSha256{Algorithm::Sha256, hashOf(Algorithm::Sha256, "another file")};
    const Digest md5{Algorithm::Md5, hashOf(Algorithm::Md5)};
    QTest::newRow("none") << QList<Digest>{} << 0 << false;
    QTest::newRow("one") << QList<Digest>{sha256} << 1 << false;
    QTest::newRow("two that agree") << QList<Digest>{sha256, sha256} << 1 << false;
    QTest::newRow("two algorithms") << QList<Digest>{sha256, md5} << 2 << false;
    // The MD5 between the two SHA-256 values means that comparing neighbours is not enough. The
    // count of 0 says that a refusal hands back no digests, not even the MD5 that nothing
    // contradicts.
    QTest::newRow("two that disagree") << QList<Digest>{sha256, md5, otherSha256} << 0 << true;
}

void TestExpectedDigest::combine()
{
    QFETCH(QList<Digest>, digests);
    QFETCH(int, count);
    QFETCH(bool, refused);
    // Three sources are passed whatever the row holds, so the list may be longer than the digests.
    // In the refused row the first digest pairs with the link and the third with the server, which
    // are the names looked for in the message.
    const ExpectedDigest::Combined combined = ExpectedDigest::combine(
        digests, {ExpectedDigest::Source::Link, ExpectedDigest::Source::CommandLine, ExpectedDigest::Source::Server});
    QCOMPARE(combined.digests.size(), count);
    QCOMPARE(!combined.error.isEmpty(), refused);
    // first() and last() need a list that is not empty, which holds because the refused row has
    // three digests.
    if (refused) {
        // The message names both sources and both values.
        QVERIFY2(combined.error.contains(QStringLiteral("The link")) && combined.error.contains(QStringLiteral("The server"))
                     && combined.error.contains(QString::fromLatin1(digests.first().hex()))
                     && combined.error.contains(QString::fromLatin1(digests.last().hex())),
                 qPrintable(combined.error));
    }
}

// No application object is created; these tests call plain functions and wait for no events.
QTEST_APPLESS_MAIN(TestExpectedDigest)
#include "tst_expecteddigest.moc"

#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ScratchMount.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/ExpectedDigest.h"
#include "transfer/Transfer.h"

namespace {

// The files on disk, but every byte through writeAt: the plain path.
class PlainFiles : public FileService
{
public:
    bool allowsDirectWrites() const override { return false; }
};

// The body of all the tests. At 400000 bytes it reaches past both cuts of inPieces() and fills six
// chunks in inChunks().
const QByteArray Body = TestFiles::pattern(400000, 7);

QByteArray hexOf(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(bytes, algorithm).toHex();
}

// Header fields carry digests in base64, while the link and the command line take hex.
QByteArray base64Of(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(bytes, algorithm).toBase64();
}

// What sha256sum says of the file.
QByteArray sha256sum(const QString &path)
{
    // An outside program does the hashing, so an error shared by the transfer and Qt's hash class
    // could not hide. Its output starts with the 64 hex digits, followed by the file name. On a
    // timeout the text returned cannot equal a digest, so the comparison fails and shows why.
    QProcess process;
    process.start(QStringLiteral("sha256sum"), {path});
    if (!process.waitForFinished(30000))
        return "sha256sum did not finish";
    return process.readAllStandardOutput().left(64);
}

// The answer in pieces around and after its header, so that the direct path has bytes to move.
ScriptedServer::Reply inPieces(const QByteArray &answer)
{
    // The answer must contain the empty line that ends its header, since both cuts are counted
    // from there. The first piece carries the header and 10 bytes, the second the next 149990. In
    // a chunked answer those 10 bytes are the size line "11170" with its CR LF and 3 bytes of
    // data, and the second cut falls inside the third chunk.
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n") + 4;
    return ScriptedServer::cut(answer, {headerEnd + 10, headerEnd + 150000}, 30);
}

ScriptedServer::Responder piecewise(const ScriptedServer::Responder &responder)
{
    // Joins the steps that the wrapped responder gives and cuts the result again, so its own
    // division into steps is lost. The responder is captured by value because the returned
    // function outlives this call.
    return [responder](const QByteArray &request) {
        QByteArray bytes;
        for (const ScriptedServer::Step &step : responder(request).steps)
            bytes += step.bytes;
        return inPieces(bytes);
    };
}

// The body in chunks of 70000 bytes, up to the last chunk's size line: the trailer follows.
QByteArray inChunks(const QByteArray &body)
{
    QByteArray chunks;
    for (qsizetype at = 0; at < body.size(); at += 70000) {
        const QByteArray chunk = body.mid(at, 70000);
        // Sizes are written in hex: five chunks of 70000 bytes (11170) and a last one of 50000
        // (c350).
        chunks += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    // The body is not complete yet: the caller adds any trailer fields and then the empty line.
    return chunks + "0\r\n";
}

// Counts failure as an end too, so a wait on it returns at once when a download fails and does not
// run into its timeout.
bool ended(const Transfer &transfer)
{
    return transfer.state() == Transfer::State::Completed || transfer.state() == Transfer::State::Failed;
}

}


class TestDigestCheck : public QObject
{
    Q_OBJECT
private slots:
    // Registers the type so that QSignalSpy can record the argument of failed().
    void initTestCase() { qRegisterMetaType<Transfer::Failure>(); }
    void sources_data();
    void sources();
    void hashOfTheStoredFile_data();
    void hashOfTheStoredFile();
    void chunkedBodyIsHashedAsStored();

private:
    // Has to stay above m_attributes, whose initializer asks for its path: members are initialized
    // in the order of their declaration.
    QTemporaryDir m_dir;
    // The attributes are compared where the temporary folder keeps them.
    const bool m_attributes = ScratchMount::whyNoUserAttributes(m_dir.path()).isEmpty();
};

// Each source of an expected digest, through a real download: what the transfer ends in,
// what it says, and what is kept with the file.
void TestDigestCheck::sources_data()
{
    QTest::addColumn<QString>("fragment");   // of the link, with its '#'
    QTest::addColumn<QString>("given");      // as --checksum takes it
    QTest::addColumn<QByteArray>("fields");  // of the answer
    QTest::addColumn<QString>("outcome");    // "refused" before connecting, "completed", "failed"
    // The algorithms verified, then "server " and those the server's digest matched, or words of
    // the refusal or failure.
    QTest::addColumn<QString>("said");
    QTest::addColumn<QByteArray>("verified");  // user.fetchmere.verified
    QTest::addColumn<QByteArray>("trailer");  // fields after the body, sent in chunks; empty: a Content-Length

    const QByteArray other = TestFiles::pattern(100, 3);
    const QString sha256 = QString::fromLatin1(hexOf(Body, QCryptographicHash::Sha256));
    const QString wrong256 = QString::fromLatin1(hexOf(other, QCryptographicHash::Sha256));
    const auto row = [](const char *name, const QString &fragment, const QString &given,
                        const QByteArray &fields, const char *outcome, const QString &said,
                        const QByteArray &verified, const QByteArray &trailer = {}) {
        QTest::newRow(name) << fragment << given << fields << QString::fromLatin1(outcome) << said << verified
                            << trailer;
    };
    row("none", {}, {}, {}, "completed", {}, {});
    row("link sha256", "#sha256=" + sha256, {}, {}, "completed", "SHA-256", "yes");
    row("link sha512", "#sha512=" + hexOf(Body, QCryptographicHash::Sha512), {}, {}, "completed", "SHA-512", "yes");
    row("link sha384", "#sha384=" + hexOf(Body, QCryptographicHash::Sha384), {}, {}, "completed", "SHA-384", "yes");
    row("link sha1", "#sha1=" + hexOf(Body, QCryptographicHash::Sha1), {}, {}, "completed", "SHA-1", "yes");
    row("link md5", "#md5=" + hexOf(Body, QCryptographicHash::Md5), {}, {}, "completed", "MD5", "yes");
    row("link mismatch", "#sha256=" + wrong256, {}, {}, "failed",
        "SHA-256 digest is not the one expected.\nExpected: " + wrong256 + "\nActual: " + sha256, "no");
    row("link md5 mismatch", "#md5=" + hexOf(other, QCryptographicHash::Md5), {}, {}, "failed",
        "Actual: " + hexOf(Body, QCryptographicHash::Md5), "no");
    // A digest that travels with the body proves no more than that it was not broken on the way:
    // said as the server's, and never kept as verified.
    row("Repr-Digest", {}, {}, "Repr-Digest: sha-256=:" + base64Of(Body, QCryptographicHash::Sha256) + ":\r\n",
        "completed", "server SHA-256", {});
    row("Repr-Digest sha-512", {}, {}, "Repr-Digest: sha-512=:" + base64Of(Body, QCryptographicHash::Sha512) + ":\r\n",
        "completed", "server SHA-512", {});
    row("Repr-Digest mismatch", {}, {}, "Repr-Digest: sha-256=:" + base64Of(other, QCryptographicHash::Sha256) + ":\r\n",
        "failed", "not the one the server gave.\nThe server: " + wrong256 + "\nActual: " + sha256, {});
    row("Digest", {}, {}, "Digest: SHA-256=" + base64Of(Body, QCryptographicHash::Sha256) + "\r\n", "completed",
        "server SHA-256", {});
    row("Digest md5 is not taken", {}, {}, "Digest: MD5=" + base64Of(other, QCryptographicHash::Md5) + "\r\n",
        "completed", {}, {});
    row("Digest SHA-1 is not taken", {}, {}, "Digest: SHA=" + base64Of(other, QCryptographicHash::Sha1) + "\r\n",
        "completed", {}, {});
    row("link and server agree", "#sha256=" + sha256, {},
        "Repr-Digest: sha-256=:" + base64Of(Body, QCryptographicHash::Sha256) + ":\r\n", "completed", "SHA-256", "yes");
    row("link and server, two algorithms", "#sha256=" + sha256, {},
        "Repr-Digest: sha-512=:" + base64Of(Body, QCryptographicHash::Sha512) + ":\r\n", "completed",
        "SHA-256, server SHA-512", "yes");
    row("link matches, server's other algorithm does not", "#sha256=" + sha256, {},
        "Repr-Digest: sha-512=:" + base64Of(other, QCryptographicHash::Sha512) + ":\r\n", "failed",
        "SHA-512 digest is not the one the server gave", "yes");
    row("command line", {}, "sha-256=" + sha256, {}, "completed", "SHA-256", "yes");
    row("command line mismatch", {}, "sha-256=" + wrong256, {}, "failed", wrong256, "no");
    row("link and command line agree", "#sha256=" + sha256, "sha-256=" + sha256, {}, "completed", "SHA-256", "yes");
    row("link and command line, two algorithms", "#md5=" + hexOf(Body, QCryptographicHash::Md5), "sha-256=" + sha256,
        {}, "completed", "MD5, SHA-256", "yes");
    row("link and command line disagree", "#sha256=" + sha256, "sha-256=" + wrong256, {}, "refused",
        "disagree.\nThe link: " + sha256 + "\n--checksum: " + wrong256, {});
    row("link and server disagree", "#sha256=" + wrong256, {},
        "Repr-Digest: sha-256=:" + base64Of(Body, QCryptographicHash::Sha256) + ":\r\n", "failed",
        "disagree.\nThe link or --checksum: " + wrong256 + "\nThe server: " + sha256, {});
    row("unknown algorithm in the link", "#blake2b=" + wrong256, {}, {}, "refused", "blake2b", {});
    row("unknown algorithm on the command line", {}, "sha3-256=" + sha256, {}, "refused", "sha3-256", {});
    row("unknown algorithm in the answer", {}, {}, "Repr-Digest: blake3=:" + base64Of(other, QCryptographicHash::Sha256) + ":\r\n",
        "completed", {}, {});
    row("malformed hex in the link", "#sha256=" + sha256.left(63) + "g", {}, {}, "refused", "64 hexadecimal digits", {});
    row("malformed base64 in the answer", {}, {}, "Repr-Digest: sha-256=:not*base64:\r\n", "completed", {}, {});
    // After a chunked body, in time for the check.
    const QByteArray trailed = "Repr-Digest: sha-256=:" + base64Of(Body, QCryptographicHash::Sha256) + ":\r\n";
    row("Repr-Digest after the body", {}, {}, {}, "completed", "server SHA-256", {}, trailed);
    row("Repr-Digest after the body, mismatch", {}, {}, {}, "failed", wrong256, {},
        "Repr-Digest: sha-256=:" + base64Of(other, QCryptographicHash::Sha256) + ":\r\n");
    row("Repr-Digest after the body, as the link says", "#sha256=" + sha256, {}, {}, "completed", "SHA-256", "yes",
        "X-Other: 1\r\n" + trailed);
    row("link and Repr-Digest after the body disagree", "#sha256=" + wrong256, {}, {}, "failed",
        "disagree.\nThe link or --checksum: " + wrong256 + "\nThe server, after the file: " + sha256, {}, trailed);
    row("header and Repr-Digest after the body disagree", {}, {},
        "Repr-Digest: sha-256=:" + base64Of(other, QCryptographicHash::Sha256) + ":\r\n", "failed",
        "disagree.\nThe server: " + wrong256 + "\nThe server, after the file: " + sha256, {}, trailed);
    // Not hashed since the body began: it cannot be checked, and the file is not called verified.
    row("Repr-Digest after the body in an algorithm not computed", {}, {}, {}, "completed", {}, {},
        "Repr-Digest: sha-512=:" + base64Of(other, QCryptographicHash::Sha512) + ":\r\n");
    row("Digest after the body is not read", {}, {}, {}, "completed", {}, {},
        "Digest: SHA-256=" + base64Of(other, QCryptographicHash::Sha256) + "\r\n");
}

void TestDigestCheck::sources()
{
    QFETCH(QString, fragment);
    QFETCH(QString, given);
    QFETCH(QByteArray, fields);
    QFETCH(QString, outcome);
    QFETCH(QString, said);
    QFETCH(QByteArray, verified);
    QFETCH(QByteArray, trailer);

    ScriptedServer server;
    QVERIFY(server.start());
    if (trailer.isEmpty())
        server.setReply(inPieces("HTTP/1.1 200 OK\r\n" + fields + "Content-Length: "
                                 + QByteArray::number(Body.size()) + "\r\n\r\n" + Body));
    else
        server.setReply(inPieces("HTTP/1.1 200 OK\r\n" + fields + "Transfer-Encoding: chunked\r\n\r\n"
                                 + inChunks(Body) + trailer + "\r\n"));
    const QString url = server.url(QStringLiteral("/pkg.tar.gz"));
    const QString path = m_dir.filePath(QStringLiteral("pkg.tar.gz"));
    QFile::remove(path);

    ExpectedDigest::Parsed fromCommandLine;
    if (!given.isEmpty())
        fromCommandLine = ExpectedDigest::fromCommandLine(given);
    ExpectedDigest::Combined expected = ExpectedDigest::beforeConnecting(url + fragment, fromCommandLine.digest);
    if (!fromCommandLine.error.isEmpty())
        expected.error = fromCommandLine.error;
    if (outcome == QLatin1String("refused")) {
        QVERIFY2(expected.error.contains(said), qPrintable(expected.error));
        return;
    }
    QVERIFY2(expected.error.isEmpty(), qPrintable(expected.error));

    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QSignalSpy checked(&transfer, &Transfer::digestsChecked);
    QVERIFY(transfer.start(url, path, Transfer::Mode::New, expected.digests));
    QVERIFY(QTest::qWaitFor([&] { return ended(transfer); }, 20000));
    // Hashed and checked, or refused when the header named a digest that disagreed.
    bool hashed = true;
    if (outcome == QLatin1String("completed")) {
        QCOMPARE(failed.size(), 0);
        // Without an expected digest the completion does not wait for the hash.
        QVERIFY(checked.size() == 1 || checked.wait(10000));
        QStringList checks = transfer.digests().verified();
        for (const QString &algorithm : transfer.digests().matchesServer())
            checks << QStringLiteral("server ") + algorithm;
        QCOMPARE(checks.join(QStringLiteral(", ")), said);
    } else {
        QCOMPARE(transfer.state(), Transfer::State::Failed);
        QCOMPARE(failed.size(), 1);
        const auto failure = failed.at(0).at(0).value<Transfer::Failure>();
        QVERIFY2(failure.reason.contains(said), qPrintable(failure.reason));
        hashed = failure.reason.contains(QStringLiteral("\nActual: "));
    }
    const KeptAttributes kept = FileAttributes::read(path);
    // The fields after the body come when all of it is in the file; refused there, it is not hashed.
    if (hashed || !trailer.isEmpty()) {
        // The file stays as downloaded, also when it is not the one expected.
        QCOMPARE(TestFiles::readFile(path), Body);
        if (m_attributes)
            QCOMPARE(kept.sha256, hashed ? sha256sum(path) : QByteArray());
    } else {
        // Refused at the header: nothing was written.
        QVERIFY(!QFile::exists(path));
    }
    if (m_attributes)
        QCOMPARE(kept.verified, verified);
}

// The SHA-256 kept and shown is sha256sum's of the stored file, on both paths the bytes take,
// for a whole file, a continuation of a part from an earlier run, and a new version.
void TestDigestCheck::hashOfTheStoredFile_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<int>("existing");      // bytes of the file there before; -1 for none
    QTest::addColumn<bool>("newVersion");   // the existing part is of another version
    // Gives eight rows: the four starting points, each with direct writes off and on.
    for (const bool direct : {false, true}) {
        const char *path = direct ? "direct" : "plain";
        QTest::addRow("%s, whole", path) << direct << -1 << false;
        // The server still has 276543 bytes to send, but the hash has to cover the 123457 already
        // on disk as well.
        QTest::addRow("%s, continued", path) << direct << 123457 << false;
        // The whole body is there beforehand, yet the hash of the file must still be computed.
        QTest::addRow("%s, already complete", path) << direct << int(Body.size()) << false;
        QTest::addRow("%s, new version", path) << direct << 100000 << true;
    }
}

void TestDigestCheck::hashOfTheStoredFile()
{
    QFETCH(bool, direct);
    QFETCH(int, existing);
    QFETCH(bool, newVersion);
    const QString path = m_dir.filePath(QStringLiteral("file.bin"));
    QFile::remove(path);
    ScriptedServer server;
    QVERIFY(server.start());
    // The ETag is that of the current version; a part stored with the same one can be continued.
    server.setResponder(piecewise(ScriptedServer::versionResponder(Body, "ETag: \"v2\"\r\n")));
    const QString url = server.url(QStringLiteral("/file.bin"));
    if (existing >= 0) {
        // A part from an earlier run, kept with its origin and validators.
        QVERIFY(TestFiles::writeFile(path, newVersion ? TestFiles::pattern(existing, 99) : Body.left(existing)));
        // The address and the complete length are the same in both cases, and only the ETag tells
        // the versions apart. An old part is also filled from another pattern, so any of its bytes
        // left in the final file would show.
        FileAttributes::write(path, KeptAttributes{.originUrl = url, .etag = newVersion ? "\"v1\"" : "\"v2\"",
                                                   .completeLength = Body.size()});
    }
    PlainFiles plainFiles;
    FileService directFiles;
    // Held by reference, so that the override in PlainFiles takes effect; a copy as FileService
    // would lose it.
    FileService &files = direct ? directFiles : static_cast<FileService &>(plainFiles);
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QSignalSpy checked(&transfer, &Transfer::digestsChecked);
    QSignalSpy moves(&winsock, &Winsock::MovedToFile);
    // The queued connection lets the code that emitted the signal return first, so
    // downloadNewVersion() does not run in the middle of it.
    connect(&transfer, &Transfer::serverFileChanged, &transfer,
            [&] { transfer.downloadNewVersion(); }, Qt::QueuedConnection);
    // -1 stands for no file and so for a new download; each other row resumes.
    QVERIFY(transfer.start(url, path, existing >= 0 ? Transfer::Mode::Resume : Transfer::Mode::New));
    QVERIFY(QTest::qWaitFor([&] { return ended(transfer); }, 20000));
    QCOMPARE(transfer.state(), Transfer::State::Completed);
    // The hash may be done before or after the transfer reports completion. wait() only sees
    // signals still to come, so the count is looked at first.
    QVERIFY(checked.size() == 1 || checked.wait(10000));
    QCOMPARE(TestFiles::readFile(path), Body);
    const QByteArray expected = sha256sum(path);
    // value_or() keeps a missing digest from being read as if it were there; the comparison then
    // fails in the ordinary way.
    QCOMPARE(transfer.digests().sha256().value_or(Digest()).hex(), expected);
    if (m_attributes) {
        QCOMPARE(FileAttributes::read(path).sha256, expected);
        // No expected digest was given, so the hash is kept with the file but no verdict.
        QCOMPARE(FileAttributes::read(path).verified, QByteArray());
    }
    // The plain path must move nothing past the program. On the direct path moving depends on how
    // the pieces arrive, so its absence only gives a warning, and none for the file that was
    // already complete.
    if (!direct)
        QCOMPARE(moves.size(), 0);
    else if (moves.isEmpty() && existing < int(Body.size()))
        qWarning("the body came in one read: nothing was left to move past the program");
}

// A body in chunks is hashed as it is stored, without the chunks' framing.
void TestDigestCheck::chunkedBodyIsHashedAsStored()
{
    // The last CR LF closes the body without any trailer fields. The six chunks put size lines and
    // line ends between the data bytes.
    const QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + inChunks(Body) + "\r\n";
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(inPieces(answer));
    const QString path = m_dir.filePath(QStringLiteral("chunked.bin"));
    QFile::remove(path);
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    // Computed from the body alone, so the check would fail if any size line or line end reached
    // the hash.
    const Digest expected{Digest::Algorithm::Sha256, QCryptographicHash::hash(Body, QCryptographicHash::Sha256)};
    QVERIFY(transfer.start(server.url(QStringLiteral("/chunked.bin")), path, Transfer::Mode::New, {expected}));
    QVERIFY(QTest::qWaitFor([&] { return ended(transfer); }, 20000));
    QCOMPARE(transfer.state(), Transfer::State::Completed);
    QCOMPARE(transfer.digests().verified(), QStringList{QStringLiteral("SHA-256")});
    // The check above could pass on the right bytes while the file held others; sha256sum reads
    // what was really stored.
    QCOMPARE(transfer.digests().sha256().value_or(Digest()).hex(), sha256sum(path));
}

QTEST_GUILESS_MAIN(TestDigestCheck)
#include "tst_digestcheck.moc"

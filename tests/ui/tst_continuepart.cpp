/*
 * Runs the main window against a scripted local server to check how a partly downloaded file is
 * continued. makePart() writes the first bytes of Body to a temporary file and attaches the
 * attributes a download keeps: origin address, validators and complete length. The tests then hand
 * that file to the window by continuePart(), by a drop, or by resuming it from another address.
 * They judge by the status label, the messages logged, the bytes on disk and the requests the
 * server recorded.
 */
#include <QCryptographicHash>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/ScratchMount.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"
#include "ui/support_mainwindow.h"

// Lets refused_data() keep whole KeptAttributes values in a column, which Qt Test stores by meta
// type.
Q_DECLARE_METATYPE(KeptAttributes)

namespace {

// What the origin serves in full. The part is its first 70000 bytes, so 130000 are left to fetch.
const QByteArray Body = TestFiles::pattern(200000, 6);
constexpr int PartLength = 70000;

// Drags the file over the window and drops it there; whether the drop was taken.
bool dropFile(QWidget *target, const QString &path)
{
    // The events keep only a pointer to the data, so it must outlive both; sendEvent returns after
    // the handler has run, which makes a local object enough.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // As in a real drag, a target that turns the entering file down gets no drop event.
    if (!enter.isAccepted())
        return false;
    // Passes on the action the window settled on while handling the enter event.
    QDropEvent dropped(QPointF(at), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

}

// A part a download left behind continues from the address it keeps, without the save dialog;
// a part continued from another address sends only what names the file wherever it is.
class TestContinuePart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void continuesFromItsOrigin_data();
    void continuesFromItsOrigin();
    void givenDigestChecksThePart_data();
    void givenDigestChecksThePart();
    void refused_data();
    void refused();
    void continuedFromAMirror_data();
    void continuedFromAMirror();

private:
    // Writes f.bin in the temporary folder with the given bytes, attaches the attributes and
    // returns its path. A second call in one test would write to the same file.
    QString makePart(const KeptAttributes &kept, const QByteArray &bytes = Body.left(PartLength));

    // Replaced by init() before each row, which removes the folder of the row before, so no part
    // or attribute carries over.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestContinuePart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The origin address lives in the file's extended user attributes. On a file system without
    // them every test here would fail for a reason hard to see, so init() stops with the cause.
    if (const QString why = ScratchMount::whyNoUserAttributes(m_dir->path()); !why.isEmpty())
        QFAIL(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
}

QString TestContinuePart::makePart(const KeptAttributes &kept, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("f.bin"));
    TestFiles::writeFile(path, bytes);
    // Comes after the bytes, since attributes can only be attached to a file that exists.
    FileAttributes::write(path, kept);
    return path;
}

void TestContinuePart::continuesFromItsOrigin_data()
{
    QTest::addColumn<QByteArray>("etag");     // kept with the part; empty: no validators
    QTest::addColumn<bool>("redirecting");    // the origin now sends the file elsewhere
    QTest::addColumn<bool>("dropped");        // dropped on the window rather than named on the command line
    QTest::newRow("strong ETag") << QByteArray("\"v1\"") << false << false;
    QTest::newRow("no validators") << QByteArray() << false << false;
    // Only this row makes the origin answer with a redirect; the part must still continue, at the
    // price of a second request.
    QTest::newRow("origin redirecting") << QByteArray("\"v1\"") << true << false;
    QTest::newRow("dropped on the window") << QByteArray("\"v1\"") << false << true;
}

void TestContinuePart::continuesFromItsOrigin()
{
    QFETCH(QByteArray, etag);
    QFETCH(bool, redirecting);
    QFETCH(bool, dropped);
    ScriptedServer server;
    QVERIFY(server.start());
    const ScriptedServer::Responder file = ScriptedServer::versionResponder(Body, "ETag: \"v1\"\r\n");
    // The space after the path ends the match, so "/moved/f.bin" falls through to the file itself
    // and the redirect is followed once, not in a loop.
    server.setResponder([&](const QByteArray &request) {
        if (redirecting && request.startsWith("GET /f.bin "))
            return ScriptedServer::whole("HTTP/1.1 301 Moved Permanently\r\nLocation: /moved/f.bin\r\n"
                                         "Content-Length: 0\r\n\r\n");
        return file(request);
    });
    const QString origin = server.url(QStringLiteral("/f.bin"));
    // Without an ETag the complete length is unknown too (-1), so the part has nothing but its
    // origin address and its own size to go by.
    const QString path = makePart({.originUrl = origin, .etag = etag, .completeLength = etag.isEmpty() ? -1 : Body.size()});

    TestServices services;
    Main main(services.services());
    main.show();
    // Both ways in must lead to the same download; the checks below don't tell them apart.
    if (dropped)
        QVERIFY(dropFile(main.Frame1, path));
    else
        QVERIFY(main.continuePart(path));
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 10000);
    QCOMPARE(TestFiles::readFile(path), Body);
    // The address shown stays the origin, also when the bytes came from the place it redirected
    // to.
    QCOMPARE(main.Text1->text(), origin);
    QVERIFY(!main.saveDialog());
    QCOMPARE(services.messages.log.size(), 0);
    // The range starts at the part's length and has no end: "bytes=70000-" asks for byte 70000,
    // the first one missing, and all after it.
    const QByteArray range = "\r\nRange: bytes=" + QByteArray::number(PartLength) + "-\r\n";
    QVERIFY2(server.requests.first().contains(range), server.requests.first().constData());
    // If-Range makes the server send the rest only if the file is still the one the part came
    // from. With no ETag kept, the header must be absent.
    QCOMPARE(server.requests.first().contains("If-Range: " + etag + "\r\n"), !etag.isEmpty());
    QCOMPARE(server.requests.size(), redirecting ? 2 : 1);
}

// fetchmere --checksum sha-256=HEX FILE: the whole file, its part and the rest, is checked.
void TestContinuePart::givenDigestChecksThePart_data()
{
    // The bytes whose SHA-256 is given as the expected digest, not the bytes served: the server
    // sends Body in both rows.
    QTest::addColumn<QByteArray>("digestOf");
    QTest::addColumn<QString>("status");
    QTest::newRow("match") << Body << "Download Completed, SHA-256 verified";
    QTest::newRow("mismatch") << QByteArray("another file") << "Download Failed: digest mismatch";
}

void TestContinuePart::givenDigestChecksThePart()
{
    QFETCH(QByteArray, digestOf);
    QFETCH(QString, status);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(ScriptedServer::versionResponder(Body, "ETag: \"v1\"\r\n"));
    const QString path = makePart({.originUrl = server.url(QStringLiteral("/f.bin")), .etag = "\"v1\""});
    TestServices services;
    Main main(services.services());
    main.show();
    const QString argument = QUrl::fromLocalFile(path).toString();
    // The digest is registered under the argument's text, here the part's file URL, and before
    // continuePart(), so that it is known when the download starts.
    main.expectDigest(argument, Digest{Digest::Algorithm::Sha256,
                                       QCryptographicHash::hash(digestOf, QCryptographicHash::Sha256)});
    QVERIFY(main.continuePart(path));
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), status, 10000);
    // Holds for the mismatch as well: the file is complete and stays on disk, and only the status
    // tells that its digest is not the one given.
    QCOMPARE(TestFiles::readFile(path), Body);
}

void TestContinuePart::refused_data()
{
    QTest::addColumn<KeptAttributes>("kept");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("words");
    QTest::newRow("no origin") << KeptAttributes{.etag = "\"v1\""} << PartLength << "user.xdg.origin.url";
    // The kept length equals the 200000 bytes on disk, so nothing is left to fetch. The cast is
    // needed because a value streamed into a row must have the column's exact type, int.
    QTest::newRow("complete") << KeptAttributes{.originUrl = "http://127.0.0.1:9/f.bin", .completeLength = Body.size()}
                              << int(Body.size()) << "already complete";
}

void TestContinuePart::refused()
{
    QFETCH(KeptAttributes, kept);
    QFETCH(int, length);
    QFETCH(QString, words);
    const QString path = makePart(kept, Body.left(length));
    TestServices services;
    Main main(services.services());
    main.show();
    // The refusal comes before the call returns, so the checks below need no waiting: one message,
    // an idle transfer and a file left as it was.
    QVERIFY(!main.continuePart(path));
    QCOMPARE(services.messages.log.size(), 1);
    QCOMPARE(services.messages.log.at(0).title, QStringLiteral("Cannot Continue"));
    QVERIFY2(services.messages.log.at(0).text.contains(words), qPrintable(services.messages.log.at(0).text));
    QCOMPARE(main.transfer().state(), Transfer::State::Idle);
    QCOMPARE(TestFiles::readFile(path), Body.left(length));
    // Not offered as a drop either.
    QVERIFY(!dropFile(main.Frame1, path));
}

void TestContinuePart::continuedFromAMirror_data()
{
    QTest::addColumn<QByteArray>("keptEtag");
    QTest::addColumn<QByteArray>("mirrorEtag");
    QTest::addColumn<QByteArray>("mirrorFile");
    QTest::addColumn<QString>("outcome");  // "completed", "new version" or "refused"
    // Has Body's length but other bytes, so a file pieced together from the old part and the new
    // version would show up in the comparison.
    const QByteArray changed = TestFiles::pattern(Body.size(), 8);
    QTest::newRow("same strong ETag") << QByteArray("\"v1\"") << QByteArray("\"v1\"") << Body << "completed";
    QTest::newRow("another ETag") << QByteArray("\"v1\"") << QByteArray("\"v2\"") << changed << "new version";
    QTest::newRow("no ETag, same length") << QByteArray() << QByteArray("\"v9\"") << Body << "completed";
    // Without an ETag the length is what tells versions apart: the mirror's file has 200004 bytes
    // against the 200000 kept with the part.
    QTest::newRow("no ETag, another length") << QByteArray() << QByteArray("\"v9\"") << Body + "more" << "refused";
}

void TestContinuePart::continuedFromAMirror()
{
    QFETCH(QByteArray, keptEtag);
    QFETCH(QByteArray, mirrorEtag);
    QFETCH(QByteArray, mirrorFile);
    QFETCH(QString, outcome);
    ScriptedServer mirror;
    QVERIFY(mirror.start());
    mirror.setResponder(ScriptedServer::versionResponder(mirrorFile, "ETag: " + mirrorEtag + "\r\n"
                                                                     "Last-Modified: Tue, 22 Dec 2026 06:00:00 GMT\r\n"));
    // The origin's signed link has expired; its date goes nowhere else.
    const QString path = makePart({.originUrl = QStringLiteral("https://expired.example/f.bin"), .etag = keptEtag,
                                   .lastModified = "Mon, 21 Dec 2026 06:00:00 GMT", .completeLength = Body.size()});
    TestServices services;
    Main main(services.services());
    main.show();
    // Takes the way of a user who resumes into an existing file, giving the mirror's address in
    // place of the origin the part keeps.
    MainWindowDriver::resumeDownload(main, mirror.url(QStringLiteral("/mirror/f.bin")), path);
    if (outcome == QLatin1String("refused")) {
        QTRY_COMPARE_WITH_TIMEOUT(services.messages.log.size(), 1, 10000);
        QCOMPARE(services.messages.log.at(0).title, QStringLiteral("No Resuming Support"));
        // A refusal must cost nothing: the 70000 bytes already there stay.
        QCOMPARE(TestFiles::readFile(path), Body.left(PartLength));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 10000);
        // Compares with the mirror's file rather than Body, since the "new version" row ends with
        // the changed bytes from start to end.
        QCOMPARE(TestFiles::readFile(path), mirrorFile);
        // The user is asked once when the mirror has another version, and not at all when the part
        // simply goes on.
        QCOMPARE(services.messages.questions.size(), outcome == QLatin1String("new version") ? 1 : 0);
    }
    const QByteArray request = mirror.requests.first();
    QCOMPARE(request.contains("If-Range: " + keptEtag + "\r\n"), !keptEtag.isEmpty());
    // "Mon" begins the date kept with the part. A date is no proof of sameness between two
    // servers, so it must not stand in for the ETag, least of all in the rows that keep none.
    QVERIFY(!request.contains("If-Range: Mon"));
}

QTEST_MAIN(TestContinuePart)
#include "tst_continuepart.moc"

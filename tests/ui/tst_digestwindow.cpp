/*
 * Downloads a file from a scripted server through the main window and checks what the window says
 * about its SHA-256 digest. The expected digest comes from the link's fragment, from
 * expectDigest() as the command line gives it, or from a field of the server's answer. One
 * table-driven test compares the status line, the text box, the message box and the stored file
 * for these sources. The other shows that a link whose digest cannot be used is refused before a
 * request is sent.
 */
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"
#include "ui/support_mainwindow.h"

using MainWindowDriver::startDownload;

namespace {

// The served file. Its digest is the "right" one in the table; the digest of some other text
// serves as the wrong one.
const QByteArray Body = TestFiles::pattern(50000, 4);

// Lower-case hex, the form in which the window's texts are searched for it.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}

// What the window says of a file checked against its expected digest.
class TestDigestWindow : public QObject
{
    Q_OBJECT
private slots:
    void completionSaysTheCheck_data();
    void completionSaysTheCheck();
    void unusableDigestIsRefusedBeforeConnecting();
};

void TestDigestWindow::completionSaysTheCheck_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("given");  // --checksum's digest, hex
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");  // the title of the message box; empty for none
    QTest::addColumn<QByteArray>("fields");  // of the answer
    const QString right = sha256Of(Body);
    const QString wrong = sha256Of("another file");
    // The field carries the digest as base64 between colons, not as hex like the link. It ends its
    // own line, so it can be put among the answer's fields as it is.
    const QByteArray serverRight = "Repr-Digest: sha-256=:"
        + QCryptographicHash::hash(Body, QCryptographicHash::Sha256).toBase64() + ":\r\n";
    QTest::newRow("nothing expected") << QString() << QString() << "Download Completed" << QString() << QByteArray();
    QTest::newRow("link matches") << "#sha256=" + right << QString() << "Download Completed, SHA-256 verified"
                                  << QString() << QByteArray();
    QTest::newRow("command line matches") << QString() << right << "Download Completed, SHA-256 verified" << QString()
                                          << QByteArray();
    QTest::newRow("link mismatch") << "#sha256=" + wrong << QString() << "Download Failed: digest mismatch"
                                   << "Digest Mismatch" << QByteArray();
    QTest::newRow("command line mismatch") << QString() << wrong << "Download Failed: digest mismatch"
                                           << "Digest Mismatch" << QByteArray();
    // The server's own digest is not the user's: a match is said as the server's.
    QTest::newRow("server's digest matches") << QString() << QString()
                                             << "Download Completed, matches the server's SHA-256" << QString()
                                             << serverRight;
    // With both present, the user's digest decides the wording: "verified", not "matches the
    // server's".
    QTest::newRow("link and server match") << "#sha256=" + right << QString() << "Download Completed, SHA-256 verified"
                                           << QString() << serverRight;
    // The MD5 is that of another file, so the download could not end as plainly completed if the
    // field were compared.
    QTest::newRow("server's MD5 is not taken")
        << QString() << QString() << "Download Completed" << QString()
        << "Digest: MD5=" + QCryptographicHash::hash("another file", QCryptographicHash::Md5).toBase64() + "\r\n";
}

void TestDigestWindow::completionSaysTheCheck()
{
    QFETCH(QString, fragment);
    QFETCH(QString, given);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, fields);
    QTemporaryDir dir;
    TestServices services;
    ScriptedServer server;
    QVERIFY(server.start());
    // An empty "fields" simply adds nothing between the status line and the length.
    server.setReply(ScriptedServer::whole("HTTP/1.1 200 OK\r\n" + fields + "Content-Length: "
                                          + QByteArray::number(Body.size()) + "\r\n\r\n" + Body));
    Main main(services.services());
    main.show();
    const QString url = server.url(QStringLiteral("/f.bin")) + fragment;
    // The same URL is then given to startDownload(). The hex from the table becomes raw bytes
    // here, 64 digits making 32 bytes.
    if (!given.isEmpty())
        main.expectDigest(url, Digest{Digest::Algorithm::Sha256, QByteArray::fromHex(given.toLatin1())});
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    startDownload(main, url, path);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), status, 10000);
    QVERIFY(main.lblStatus->isVisible());
    // The digest of what was stored, where it can be selected and copied.
    QTRY_VERIFY_WITH_TIMEOUT(main.txtHead->toPlainText().endsWith(QStringLiteral("\n\nSHA-256: ") + sha256Of(Body)), 10000);
    // Holds for the mismatch rows too: the file stays complete on disk.
    QCOMPARE(TestFiles::readFile(path), Body);
    // Only a mismatch opens a message box; a match is told by the status line alone.
    QCOMPARE(services.messages.log.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        const Messages::Message shown = services.messages.log.at(0);
        QCOMPARE(shown.title, message);
        // The algorithm, the actual and the expected digest, and that the file stays.
        QVERIFY2(shown.text.contains(QStringLiteral("SHA-256")) && shown.text.contains(sha256Of(Body))
                     && shown.text.contains(sha256Of("another file")) && shown.text.contains(path),
                 qPrintable(shown.text));
        // After a mismatch the window is ready for another download.
        QVERIFY(main.Command1->isEnabled());
    }
}

void TestDigestWindow::unusableDigestIsRefusedBeforeConnecting()
{
    TestServices services;
    ScriptedServer server;
    QVERIFY(server.start());
    Main main(services.services());
    main.show();
    const QString url = server.url(QStringLiteral("/f.bin"));
    // The link carries the digest of Body and the command line that of "other": two different
    // SHA-256 values for one file, so no download could satisfy both.
    main.expectDigest(url + "#sha256=" + sha256Of(Body),
                      Digest{Digest::Algorithm::Sha256, QByteArray::fromHex(sha256Of("other").toLatin1())});
    // The first link contradicts the digest given above, the second names an algorithm that is not
    // accepted. Both end in the same message.
    for (const QString &typed : {url + "#sha256=" + sha256Of(Body), url + "#blake2b=00"}) {
        // Emptied for each link, so that the count of one belongs to this link alone.
        services.messages.log.clear();
        main.Text1->setText(typed);
        main.Command1->click();
        QCOMPARE(services.messages.log.size(), 1);
        QCOMPARE(services.messages.log.at(0).title, QStringLiteral("Invalid Digest"));
        // The dialog may not have been created at all, so a null pointer counts as not shown.
        QVERIFY(!main.saveDialog() || !main.saveDialog()->isVisible());
    }
    // Counted after both links: neither click led to a request.
    QCOMPARE(server.requests.size(), 0);
}

QTEST_MAIN(TestDigestWindow)
#include "tst_digestwindow.moc"

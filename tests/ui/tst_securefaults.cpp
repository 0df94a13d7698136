// The main window when a secure or proxied download cannot go on: a message that names the host or
// the proxy and the reason, nothing written, and never "Download Completed" for a cut-off body.

#include <sys/socket.h>

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/FaultRelay.h"
#include "common/MissingPeer.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "common/TlsSite.h"
#include "platform/gui/CommandButton.h"
#include "progress/PictureBox.h"
#include "ui/support_mainwindow.h"

using namespace TestFiles;
using MainWindowDriver::resumeDownload;
using MainWindowDriver::startDownload;

// Runs the real main window against peers that fail on purpose: a local TLS site with bad
// certificates, a scripted proxy that refuses, a TLS server that drops the connection, and a relay
// that cuts a stream midway. initTestCase() must come first, as it fills the shared folder, starts
// the site and records where its certificates are. The tests hand the services an environment
// before they build the window, start a download through the driver, and wait for a message or a
// transfer state. They then check what the user is told and what is left on disk.
class TestSecureFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedSecureConnection_data();
    void refusedSecureConnection();
    void proxyAnswersItself();
    void cutWithoutTlsCloseIsNoCompletion();
    void cutBodyContinuesOverTls();

private:
    QProcessEnvironment trusting() const;

    // One folder for the whole class, so each test removes its own target file before starting.
    // Declared before m_site, it is also destroyed after it, and the site's files outlive the
    // site.
    QTemporaryDir m_dir;
    QString m_certificates;
    TlsSite m_site;
};

namespace {

constexpr int Timeout = 30000;

}

void TestSecureFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(writeFile(root + QStringLiteral("/file.bin"), pattern(200000, 3)));
    // Checked before the site is started, so that a machine without nginx gives a stated reason
    // here and not a failure to start.
    if (const QString missing = TlsSite::whyNoNginx(); !missing.isEmpty())
        SKIP_WITHOUT_PEER(missing);
    QString why;
    QVERIFY2(m_site.startWithOwnCertificates(m_dir.path(), root, &why), qPrintable(why));
    m_certificates = m_site.certificates();
}

// Useful only after initTestCase() has set m_certificates.
QProcessEnvironment TestSecureFaults::trusting() const
{
    return TlsSite::trusting(m_certificates);
}

void TestSecureFaults::refusedSecureConnection_data()
{
    // The name picks the site's port with that certificate. existingFile also decides how the
    // download begins: resumed over a file already there, or started afresh.
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("existingFile");
    QTest::addColumn<QString>("reason");
    QTest::newRow("expired") << "expired" << false << "The certificate has expired";
    QTest::newRow("self-signed, file kept") << "self-signed" << true << "The certificate is self-signed";
    QTest::newRow("wrong name, file kept") << "wrong-name" << true << "was issued for another name";
}

void TestSecureFaults::refusedSecureConnection()
{
    QFETCH(QString, certificate);
    QFETCH(bool, existingFile);
    QFETCH(QString, reason);
    TestServices services;
    services.winsock.setEnvironment(trusting());
    Main main(services.services());
    main.show();
    const QString path = m_dir.filePath(QStringLiteral("refused.bin"));
    // The rows share this path; a file left by the row before would spoil the check that nothing
    // was written.
    QFile::remove(path);
    const QByteArray before = pattern(5000, 8);
    if (existingFile)
        QVERIFY(writeFile(path, before));
    // Host and port together, since the message has to name the peer precisely enough to tell two
    // ports of one machine apart.
    const QString host = QStringLiteral("localhost:%1").arg(m_site.port(certificate));
    const QString url = QStringLiteral("https://%1/file.bin").arg(host);
    if (existingFile)
        resumeDownload(main, url, path);
    else
        startDownload(main, url, path);
    QTRY_COMPARE_WITH_TIMEOUT(services.messages.log.size(), 1, Timeout);
    const Messages::Message message = services.messages.log.first();
    QCOMPARE(message.title, QStringLiteral("Connection Failed"));
    QVERIFY2(message.text.contains(host), qPrintable(message.text));
    QVERIFY2(message.text.contains(reason), qPrintable(message.text));
    // Covers both cases: no file may appear where there was none, and one that was there must
    // remain, with its bytes unchanged as checked next.
    QCOMPARE(QFileInfo::exists(path), existingFile);
    if (existingFile)
        QCOMPARE(readFile(path), before);
    // After the refusal the user must be able to try again from the same window.
    QVERIFY(main.Command1->isEnabled());
}

// A proxy's refusal of plain http arrives as an answer; the message says who gave it.
void TestSecureFaults::proxyAnswersItself()
{
    ScriptedServer proxy;
    QVERIFY(proxy.start());
    proxy.setReply(ScriptedServer::whole("HTTP/1.1 403 Forbidden\r\nContent-Length: 6\r\n\r\ndenied"));
    TestServices services;
    QProcessEnvironment env;
    // The proxy is configured through the environment alone; the URL downloaded below names
    // another host, so a request that reaches this server proves that the setting was used.
    env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://") + proxy.hostName());
    services.winsock.setEnvironment(env);
    Main main(services.services());
    main.show();
    const QString path = m_dir.filePath(QStringLiteral("proxied.bin"));
    QFile::remove(path);
    startDownload(main, QStringLiteral("http://files.example.org/proxied.bin"), path);
    QTRY_COMPARE_WITH_TIMEOUT(services.messages.log.size(), 1, Timeout);
    const Messages::Message message = services.messages.log.first();
    // The proxy did answer, so this is a failed download, unlike the "Connection Failed" of a
    // refused certificate.
    QCOMPARE(message.title, QStringLiteral("Download Failed"));
    QVERIFY2(message.text.contains(QStringLiteral("through the proxy ") + proxy.hostName()), qPrintable(message.text));
    QVERIFY(!QFile::exists(path));
    // A refusal is final: by the time the message shows, it has been asked for once and not
    // retried.
    QCOMPARE(proxy.requests.size(), 1);
    // A plain http proxy is asked for the whole URL, and told the host as a server would be.
    QVERIFY(proxy.requests.first().startsWith("GET http://files.example.org/proxied.bin HTTP/1.1\r\n"
                                              "Host: files.example.org\r\n"));
}

// Without a length, only the TLS close proves the body whole: a cut keeps what arrived and waits
// to ask for the rest, never a completion.
void TestSecureFaults::cutWithoutTlsCloseIsNoCompletion()
{
    QSslServer server;
    // A certificate that is accepted, so that the handshake succeeds and the cut is the one fault
    // under test.
    server.setSslConfiguration(TlsSite::serverConfiguration(m_certificates, QStringLiteral("valid")));
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray body = pattern(30000, 5);
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
        auto *peer = static_cast<QSslSocket *>(server.nextPendingConnection());
        connect(peer, &QSslSocket::readyRead, peer, [peer, body] {
            peer->readAll();
            // HTTP/1.0 without Content-Length: the body ends where the connection ends, and the
            // client has no count to check it against.
            peer->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + body);
            // Drives the queued bytes out before the cut, giving up when a wait of 5 s fails. The
            // shutdown that follows acts on the raw socket beneath TLS, so no closing TLS alert is
            // sent; closing through QSslSocket would send one and make the body count as whole.
            while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(5000)) {
            }
            ::shutdown(int(peer->socketDescriptor()), SHUT_RDWR);
        });
    });
    TestServices services;
    services.winsock.setEnvironment(trusting());
    Main main(services.services());
    main.show();
    const QString path = m_dir.filePath(QStringLiteral("cut.bin"));
    QFile::remove(path);
    startDownload(main, QStringLiteral("https://localhost:%1/cut.bin").arg(server.serverPort()), path);
    // Waiting, not completed or failed: the transfer intends to go on by itself, and for that
    // reason no message box may appear either.
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Waiting, Timeout);
    QVERIFY2(main.transfer().retry().why.contains(QStringLiteral("cut off")), qPrintable(main.transfer().retry().why));
    QVERIFY2(main.lblStatus->text().startsWith(QStringLiteral("Connection lost: trying again")),
             qPrintable(main.lblStatus->text()));
    QVERIFY(services.messages.log.isEmpty());
    // All 30000 bytes arrived and are kept, yet the download is not called complete, because
    // nothing proved that they were all.
    QCOMPARE(readFile(path), body);
}

// A secure download cut off mid-body heals itself as a plain one does: while it waits the status
// line says so in words that a screen reader reads and the speed is 0, and it then completes with
// the rest asked for, the file whole.
void TestSecureFaults::cutBodyContinuesOverTls()
{
    const QByteArray body = readFile(m_dir.filePath(QStringLiteral("www/file.bin")));
    QVERIFY(!body.isEmpty());
    FaultRelay relay;
    // The relay passes the encrypted stream between the window and the site, so it can cut the
    // connection without taking part in TLS.
    QVERIFY(relay.start(m_site.address(), m_site.port(QStringLiteral("valid"))));
    // Encrypted bytes, counted from the handshake: the header is long past, half the body not.
    relay.addFault(FaultRelay::Fault::cut(body.size() / 2));
    TestServices services;
    services.winsock.setEnvironment(trusting());
    Main main(services.services());
    main.show();
    struct Seen
    {
        QString status, name, description, speed;
        bool barHidden = false;
    };
    QList<Seen> seen;
    // The wait lasts only a second or two, so its texts are captured when the signal arrives;
    // polling from the test could miss them.
    connect(&main.transfer(), &Transfer::waiting, this, [&] {
        QAccessibleInterface *status = QAccessible::queryAccessibleInterface(main.lblStatus);
        // Runs the timer's handler by hand, so the speed read on the next lines does not depend on
        // when the timer would next fire.
        main.timers().tmrTimeLeft_Timer();
        // The values follow the order of Seen's fields. If there is no accessible interface the
        // texts stay empty, and the checks below fail instead of crashing.
        seen.append({main.lblStatus->text(), status ? status->text(QAccessible::Name) : QString(),
                     status ? status->text(QAccessible::Description) : QString(), main.lblSpeed->text(),
                     main.lblStatus->isVisible() && !main.Picture1->isVisible()});
    });
    const QString path = m_dir.filePath(QStringLiteral("healed.bin"));
    QFile::remove(path);
    startDownload(main, QStringLiteral("https://%1/file.bin").arg(relay.hostName()), path);

    QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == QLatin1String("Download Completed"),
                             Timeout);
    QCOMPARE(readFile(path), body);
    QVERIFY(services.messages.log.isEmpty());
    // One cut, one wait: a second entry would mean that the continued download was interrupted
    // too.
    QCOMPARE(seen.size(), 1);
    // The first try counts as attempt 1, so the retry is announced as attempt 2.
    static const QRegularExpression waiting(QStringLiteral("^Connection lost: trying again in [12] s \\(attempt 2\\)$"));
    QVERIFY2(waiting.match(seen[0].status).hasMatch(), qPrintable(seen[0].status));
    QVERIFY(seen[0].barHidden);
    // A screen reader must get the same words as are on the screen, with the reason for the wait
    // in the description.
    QCOMPARE(seen[0].name, seen[0].status);
    QVERIFY2(seen[0].description.contains(QStringLiteral("cut off")), qPrintable(seen[0].description));
    QCOMPARE(seen[0].speed, QStringLiteral("0 kB/s"));
    // The rest was asked for, not the whole file again.
    QCOMPARE(relay.connections, 2);
    // The body is 200000 bytes, so the limit is 250000. Continuing costs about one body plus
    // handshakes and headers; starting over after the cut near 100000 would cost about 300000.
    QVERIFY2(relay.bytesFromServer < body.size() + body.size() / 4, qPrintable(QString::number(relay.bytesFromServer)));
}

QTEST_MAIN(TestSecureFaults)
#include "tst_securefaults.moc"

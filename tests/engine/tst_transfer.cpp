#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "common/ScriptedServer.h"
#include "engine/ManualClock.h"
#include "engine/MemoryFiles.h"
#include "transfer/Request.h"
#include "transfer/Transfer.h"

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    void urlSplit_data();
    void urlSplit();
    void requestBytes_data();
    void requestBytes();
    void invalidUrl_data();
    void invalidUrl();
    void connectRefusesInvalidUrl();
    void speed_data();
    void speed();
    void newDownloadLandsByteForByte();
};

void TestTransfer::urlSplit_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fullUrl");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");

    // Each row starts from the split of "http://old/o.zip".
    auto row = [](const char *name, const QString &url, const QString &full, const QString &host,
                  const QString &file) { QTest::newRow(name) << url << full << host << file; };
    row("scheme", "http://h/a/b/c.zip", "http://h/a/b/c.zip", "h", "c.zip");
    row("other scheme", "ftp://h/a/b/c.zip", "ftp://h/a/b/c.zip", "h", "c.zip");
    row("no scheme", "h/a/b/c.zip", "h/a/b/c.zip", "h", "c.zip");
    row("trailing slash", "http://h/dir/", "http://h/dir/", "h", "");
    row("port", "http://h:81/x", "http://h:81/x", "h:81", "x");
    row("query with slash", "http://h/get?f=a/b", "http://h/get?f=a/b", "h", "b");
    row("empty url keeps the old target", "", "http://old/o.zip", "old", "o.zip");
    row("bare host", "http://h", "http://h", "h", "");
    row("bare host with port, no scheme", "h:8080", "h:8080", "h:8080", "");
}

void TestTransfer::urlSplit()
{
    QFETCH(QString, url);
    MemoryFiles files;
    ManualClock clock;
    Transfer transfer(files, clock);
    transfer.StartUpdate(QStringLiteral("http://old/o.zip"));
    transfer.Counters.ReceivedPos = 0;

    transfer.StartUpdate(url);
    QTEST(transfer.Target.FullURL, "fullUrl");
    QTEST(transfer.Target.HostName, "host");
    QTEST(transfer.Target.FileName, "file");
    QCOMPARE(transfer.Counters.ReceivedPos, qint64(1));
}

void TestTransfer::requestBytes_data()
{
    QTest::addColumn<QString>("path");  // after "http://127.0.0.1:port"
    QTest::addColumn<bool>("withScheme");
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("target");  // the request line's target, after the host
    QTest::addColumn<QByteArray>("range");   // the Range line, empty for none

    QTest::newRow("new") << "/a/b.bin" << true << false << qint64(0) << QByteArray("/a/b.bin")
                         << QByteArray();
    QTest::newRow("from 0") << "/a/b.bin" << true << true << qint64(0) << QByteArray("/a/b.bin")
                            << QByteArray("Range: bytes=0-\r\n");
    QTest::newRow("from 512") << "/a/b.bin" << true << true << qint64(512)
                              << QByteArray("/a/b.bin") << QByteArray("Range: bytes=512-\r\n");
    QTest::newRow("from 5,000,000,000") << "/a/b.bin" << true << true << qint64(5000000000)
                                        << QByteArray("/a/b.bin")
                                        << QByteArray("Range: bytes=5000000000-\r\n");
    QTest::newRow("typed without scheme") << "/x" << false << false << qint64(0)
                                          << QByteArray("/x") << QByteArray();
    // Outside ASCII, one byte per character cannot hold the text: it goes as UTF-8, escaped.
    QTest::newRow("non-ASCII") << QString::fromUtf8("/d/\u00fc\U0001F600") << true << false
                               << qint64(0) << QByteArray("/d/%C3%BC%F0%9F%98%80") << QByteArray();
}

void TestTransfer::requestBytes()
{
    QFETCH(QString, path);
    QFETCH(bool, withScheme);
    QFETCH(bool, resuming);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, range);

    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole("HTTP/1.0 404 Not Found\r\n\r\n"));
    MemoryFiles files;
    ManualClock clock;
    clock.now = 1234.5;
    Transfer transfer(files, clock);
    transfer.StartUpdate((withScheme ? QStringLiteral("http://") : QString()) + server.hostName() + path);
    transfer.Target.SavePath = QStringLiteral("out");
    transfer.Target.Resuming = resuming;
    transfer.Target.ResumeOffset = offset;
    transfer.ConnectToHost();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 5000);

    const QByteArray host = server.hostName().toLatin1();
    const QByteArray expected = "GET " + QByteArray(withScheme ? "http://" : "") + host + target
                                + " HTTP/1.0\r\n"
                                  "Accept: *.*, */*\r\n"
                                + range
                                + "User-Agent: Quorvel Software Downloader\r\n"
                                  "Referer: " + host + "\r\n"
                                  "\r\n";
    QCOMPARE(server.requests.first(), expected);
    QCOMPARE(transfer.Counters.StartTime, 1234.5);
}

void TestTransfer::invalidUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "http://h/a/b.zip" << true;
    QTest::newRow("escaped blank") << "http://h/a%20b" << true;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("http://h/\u00e4") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "http://h/a b" << false;
    QTest::newRow("CR LF") << "http://h/a\r\nX-Evil: 1" << false;
    QTest::newRow("LF") << "http://h/a\nX" << false;
    QTest::newRow("tab") << "http://h/a\tb" << false;
    QTest::newRow("NUL") << QString("http://h/a") + QChar(0) << false;
    QTest::newRow("DEL") << "http://h/a\x7f" << false;
    QTest::newRow("C1 next line") << QString("http://h/a") + QChar(0x85) << false;
    QTest::newRow("no-break space") << QString("http://h/a") + QChar(0xa0) << false;
}

void TestTransfer::invalidUrl()
{
    QFETCH(QString, url);
    QTEST(Request::IsValidUrl(url), "valid");
}

// The Download command checks the URL first; the Connect event is the last guard and sends
// nothing at all for a URL that would add lines to the request.
void TestTransfer::connectRefusesInvalidUrl()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    MemoryFiles files;
    ManualClock clock;
    Transfer transfer(files, clock);
    transfer.Target.HostName = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    transfer.Target.FullURL = QStringLiteral("http://%1/a\r\nX-Evil: 1").arg(transfer.Target.HostName);
    QSignalSpy failed(&transfer, &Transfer::connectionFailed);
    transfer.ConnectToHost();
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QCOMPARE(transfer.socket().State(), int(Winsock::sckClosed));
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(peer->readAll(), QByteArray());
}

void TestTransfer::speed_data()
{
    QTest::addColumn<qint64>("resumeOffset");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("speed");

    // Speed starts at 7.5 in every row, so that "left unchanged" shows.
    QTest::newRow("1,234 in 1 s") << qint64(-1) << 1234 << 1.0 << 1.23;
    QTest::newRow("1,999 in 2 s") << qint64(-1) << 1999 << 2.0 << 1.0;
    QTest::newRow("125 in 1 s") << qint64(-1) << 125 << 1.0 << 0.13;
    QTest::newRow("500 in 1 s") << qint64(-1) << 500 << 1.0 << 0.5;
    QTest::newRow("continuation counts this connection only") << qint64(100000) << 1234 << 1.0 << 1.23;
    QTest::newRow("zero interval") << qint64(-1) << 1234 << 0.0 << 7.5;
    QTest::newRow("negative interval") << qint64(-1) << 1234 << -3.0 << 7.5;
}

void TestTransfer::speed()
{
    QFETCH(qint64, resumeOffset);
    QFETCH(int, bytes);
    QFETCH(double, seconds);

    MemoryFiles files;
    ManualClock clock;
    Transfer transfer(files, clock);
    transfer.StartUpdate(QStringLiteral("http://h/f"));
    transfer.Target.SavePath = QStringLiteral("f");
    const QByteArray body(bytes, 'x');
    QByteArray response;
    if (resumeOffset >= 0) {
        files.files[QStringLiteral("f")] = QByteArray(resumeOffset, 'o');
        transfer.Target.Resuming = true;
        transfer.Target.ResumeOffset = resumeOffset;
        response = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(bytes)
                   + "\r\n\r\n";
    } else {
        response = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes) + "\r\n\r\n";
    }
    transfer.Counters.Speed = 7.5;
    clock.now = 500;
    transfer.Counters.StartTime = clock.now;
    transfer.beginResponse();
    clock.now = 500 + seconds;
    transfer.receive(response + body);
    QCOMPARE(transfer.stored(), qMax<qint64>(resumeOffset, 0) + bytes);
    QTEST(transfer.Counters.Speed, "speed");
}

void TestTransfer::newDownloadLandsByteForByte()
{
    QTemporaryDir dir;
    ScriptedServer server;
    QVERIFY(server.start());
    QByteArray body;
    for (int i = 0; i < 100000; ++i)
        body += char(i * 7);
    server.setReply(ScriptedServer::cut(ScriptedServer::response200(body), {10, 80, 5000}));

    FileService files;
    Clock clock;
    Transfer transfer(files, clock);
    transfer.StartUpdate(server.url(QStringLiteral("/a/b/c.bin")));
    QCOMPARE(transfer.Target.FileName, QStringLiteral("c.bin"));
    transfer.Target.SavePath = dir.filePath(QStringLiteral("c.bin"));
    QSignalSpy closed(&transfer, &Transfer::peerClosed);
    transfer.ConnectToHost();
    QVERIFY(closed.wait(5000));
    QFile f(transfer.Target.SavePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
    QCOMPARE(transfer.Counters.TotalSize, qint64(body.size()));
    QCOMPARE(transfer.Counters.ReceivedPos, qint64(body.size() + 1));
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"

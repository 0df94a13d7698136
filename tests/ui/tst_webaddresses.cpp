#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/FakeConnection.h"
#include "common/ScriptedServer.h"
#include "common/TestServices.h"
#include "common/TestFiles.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "ui/support_mainwindow.h"

using MainWindowDriver::startDownload;

namespace {

// Notes how each connection is to be made.
class SchemeRecorder : public FakeConnection
{
public:
    using Connection::Connect;
    // The using line keeps any other Connect overloads visible, which this override would hide.
    // The call is passed on after the note, so the fake still does its own recording of host and
    // port.
    void Connect(Scheme scheme, const QString &toHost, quint16 toPort) override
    {
        schemes.append(scheme);
        FakeConnection::Connect(scheme, toHost, toPort);
    }
    // One entry per call, so comparing with a one-element list also proves that no second
    // connection was made.
    QList<Scheme> schemes;
};

}

class TestWebAddresses : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typedUrl_data();
    void typedUrl();
    void noSchemeFetchesFromTheServer();
    void refusedScheme_data();
    void refusedScheme();
    void showHeaderListsEveryHop_data();
    void showHeaderListsEveryHop();

private:
    // Made in init() and deleted in cleanup(), which Qt Test runs around each data row.
    QTemporaryDir *m_dir = nullptr;
    std::unique_ptr<TestServices> m_services;
};

void TestWebAddresses::init()
{
    m_dir = new QTemporaryDir;
    m_services = std::make_unique<TestServices>();
}

void TestWebAddresses::cleanup()
{
    // Reverse order of init(). The windows are locals of the tests, so they are gone before the
    // services they were built on; deleting the directory then removes the downloaded files.
    m_services.reset();
    delete m_dir;
}

// Each row pairs a typed address with what is expected at the connection, in the request and in
// the save dialog.
void TestWebAddresses::typedUrl_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("host");  // as connected to
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("target");   // of the request line
    // The port is part of it only when it is not the scheme's default: "h.example" for 443 under
    // https, but "h.example:8443".
    QTest::addColumn<QByteArray>("referer");  // also the Host field here
    QTest::addColumn<QString>("fileName");  // proposed by the save dialog

    // The capitals of the host and the escape %7e must come through as typed, neither lowered nor
    // decoded.
    QTest::newRow("plain http, as typed") << "http://Files.Example:8080/a/%7e/c.zip" << false
        << "Files.Example" << 8080 << QByteArray("/a/%7e/c.zip")
        << QByteArray("Files.Example:8080") << "c.zip";
    QTest::newRow("no scheme") << "www.example.org/pub/file.zip" << false << "www.example.org" << 80
        << QByteArray("/pub/file.zip") << QByteArray("www.example.org") << "file.zip";
    // "localhost:" could also be read as a scheme; the row holds it to be a host with a port.
    QTest::newRow("no scheme, a port") << "localhost:8081/f.bin" << false << "localhost" << 8081
        << QByteArray("/f.bin") << QByteArray("localhost:8081") << "f.bin";
    QTest::newRow("https") << "https://h.example/f.bin" << true << "h.example" << 443
        << QByteArray("/f.bin") << QByteArray("h.example") << "f.bin";
    // The scheme is matched whatever its case.
    QTest::newRow("https, a port") << "HTTPS://h.example:8443/f.bin" << true << "h.example" << 8443
        << QByteArray("/f.bin") << QByteArray("h.example:8443") << "f.bin";
    // The host is looked up and sent in its ASCII form, the path as percent-encoded UTF-8: U+00FC
    // is the bytes C3 BC. The proposed file name keeps the letter itself.
    QTest::newRow("Unicode host") << QString::fromUtf8("http://b\u00fccher.example/\u00fc.zip") << false
        << "xn--bcher-kva.example" << 80 << QByteArray("/%C3%BC.zip")
        << QByteArray("xn--bcher-kva.example") << QString::fromUtf8("\u00fc.zip");
    QTest::newRow("Unicode host, no scheme") << QString::fromUtf8("\u4f8b\u3048.jp/x") << false
        << "xn--r8jz45g.jp" << 80 << QByteArray("/x") << QByteArray("xn--r8jz45g.jp")
        << "x";
    // A fragment stays out of the request, and its slashes do not count when the file name is
    // taken: "f.tar.gz", not "cd".
    QTest::newRow("fragment") << "http://h.example/pub/f.tar.gz#notes/ab/cd" << false << "h.example" << 80
        << QByteArray("/pub/f.tar.gz") << QByteArray("h.example") << "f.tar.gz";
    // The host ends where the query or fragment starts, also with no path between, as curl reads it.
    QTest::newRow("a query, no path") << "http://h.example?x=1" << false << "h.example" << 80
        << QByteArray("/?x=1") << QByteArray("h.example") << "";
    QTest::newRow("a fragment, no path") << "http://h.example#frag" << false << "h.example" << 80
        << QByteArray("/") << QByteArray("h.example") << "";
    QTest::newRow("a port and a query, no path") << "http://h.example:8080?x" << false << "h.example" << 8080
        << QByteArray("/?x") << QByteArray("h.example:8080") << "";
    // The slash in the query neither ends the host nor makes "b.zip" the proposed name, which
    // stays empty.
    QTest::newRow("a query holding a slash, no path") << "http://h.example?f=a/b.zip" << false << "h.example"
        << 80 << QByteArray("/?f=a/b.zip") << QByteArray("h.example") << "";
}

// What the socket layer is told and what the server is asked; the box keeps what was typed.
void TestWebAddresses::typedUrl()
{
    QFETCH(QString, typed);
    QFETCH(bool, secure);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, referer);
    QFETCH(QString, fileName);

    SchemeRecorder connection;
    // Set before services() is called for the window, so that the download runs over the recorder.
    m_services->connection = &connection;
    Main main(m_services->services());
    main.show();
    main.Text1->setText(typed);
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    QVERIFY(main.saveDialog());
    // Only the name is compared; the folder proposed with it is no part of the row.
    QCOMPARE(QFileInfo(main.saveDialog()->FilePath->text()).fileName(), fileName);
    // The proposed path is replaced, so the download is aimed at the row's own directory.
    main.saveDialog()->FilePath->setText(m_dir->filePath(QStringLiteral("f")));
    QTest::mouseClick(main.saveDialog()->Command1, Qt::LeftButton);

    QCOMPARE(m_services->messages.log.size(), 0);
    QCOMPARE(connection.schemes, QList<Connection::Scheme>{secure ? Connection::Scheme::Https
                                                                  : Connection::Scheme::Http});
    QCOMPARE(connection.host, host);
    QCOMPARE(int(connection.port), port);
    // The whole request byte for byte, so the order of the fields and the closing empty line count
    // too.
    QCOMPARE(connection.sent, QList<QByteArray>{"GET " + target + " HTTP/1.1\r\nHost: " + referer
                                                + "\r\nAccept: *.*, */*\r\n"
                                                "User-Agent: Quorvel Software Downloader\r\nReferer: "
                                                + referer + "\r\nConnection: keep-alive\r\n\r\n"});
    QCOMPARE(main.Text1->text(), typed);
}

// The same end to end: a URL typed without scheme, against a server that answers in bare LF lines.
void TestWebAddresses::noSchemeFetchesFromTheServer()
{
    ScriptedServer server;
    QVERIFY(server.start());
    // Cut at offsets 10 and 30, that is after "HTTP/1.0 2" and after "Content-Length": the header
    // has to be joined from several reads before it can be understood.
    server.setReply(ScriptedServer::cut("HTTP/1.0 200 OK\nContent-Length: 8\n\nthe file", {10, 30}));
    Main main(m_services->services());
    main.show();
    const QString typed = server.hostName() + QStringLiteral("/x/c.bin");
    const QString path = m_dir->filePath(QStringLiteral("c.bin"));
    startDownload(main, typed, path);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 10000);
    QCOMPARE(TestFiles::readFile(path), QByteArray("the file"));
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests[0].startsWith("GET /x/c.bin HTTP/1.1\r\nHost: " + server.hostName().toLatin1() + "\r\n"));
    QVERIFY(server.requests[0].contains("\r\nReferer: " + server.hostName().toLatin1() + "\r\n"));
    QCOMPARE(main.Text1->text(), typed);
    // The header, and below it the file's digest once it is hashed.
    QTRY_COMPARE_WITH_TIMEOUT(main.txtHead->toPlainText(),
                              QStringLiteral("HTTP/1.0 200 OK\nContent-Length: 8\n\nSHA-256: ")
                                  + QString::fromLatin1(QCryptographicHash::hash("the file", QCryptographicHash::Sha256).toHex()),
                              10000);
}

void TestWebAddresses::refusedScheme_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("needle");
    QTest::newRow("ftp") << "ftp://h/c.zip" << "\"ftp:\" addresses cannot be downloaded";
    QTest::newRow("file") << "file:///etc/passwd" << "\"file:\" addresses cannot be downloaded";
    QTest::newRow("javascript") << "javascript:alert(1)" << "\"javascript:\" addresses cannot be downloaded";
    // The scheme is accepted here; it is the empty place between the second and third slash that
    // is refused, hence the other text.
    QTest::newRow("no host") << "http:///c.zip" << "names no host";
}

// Nothing starts: no save dialog, no connection.
void TestWebAddresses::refusedScheme()
{
    QFETCH(QString, typed);
    QFETCH(QString, needle);
    FakeConnection connection;
    m_services->connection = &connection;
    Main main(m_services->services());
    main.show();
    main.Text1->setText(typed);
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    QCOMPARE(m_services->messages.log.size(), 1);
    // The message found is printed on failure, since only a part of it is compared.
    QVERIFY2(m_services->messages.log[0].text.contains(needle), qPrintable(m_services->messages.log[0].text));
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Invalid URL"));
    QVERIFY(!main.saveDialog());
    QCOMPARE(connection.connects, 0);
    QCOMPARE(main.Text1->text(), typed);
}

void TestWebAddresses::showHeaderListsEveryHop_data()
{
    QTest::addColumn<QByteArray>("last");  // the answer at the end of the redirects
    QTest::addColumn<bool>("completes");
    QTest::newRow("completed") << ScriptedServer::response200("the file") << true;
    // The last hop leads to a scheme that is refused, yet its header has to be listed as well.
    QTest::newRow("refused at the end") << QByteArray("HTTP/1.1 302 Found\r\nLocation: ftp://h/f\r\n\r\n")
                                        << false;
}

// The header box shows each hop's header in order, also when the download fails at the end.
void TestWebAddresses::showHeaderListsEveryHop()
{
    QFETCH(QByteArray, last);
    QFETCH(bool, completes);
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray first = "HTTP/1.1 301 Moved Permanently\r\nLocation: /mirror/stable\r\nContent-Length: 0";
    const QByteArray second = "HTTP/1.1 302 Found\nLocation: ../files/f.bin\nContent-Length: 0";
    server.setResponder([&](const QByteArray &request) {
        if (request.startsWith("GET /latest "))
            return ScriptedServer::whole(first + "\r\n\r\n");
        if (request.startsWith("GET /mirror/stable "))
            return ScriptedServer::whole(second + "\n\n");
        return ScriptedServer::whole(last);
    });
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("f.bin"));
    startDownload(main, server.url(QStringLiteral("/latest")), path);
    if (completes) {
        QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 10000);
        QCOMPARE(TestFiles::readFile(path), QByteArray("the file"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, 10000);
        QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Download Failed"));
        QVERIFY(!QFile::exists(path));
    }
    QCOMPARE(server.requests.size(), 3);
    // The file's digest shows below the headers once it is hashed.
    const QString shown = main.txtHead->toPlainText().section(QStringLiteral("\n\nSHA-256: "), 0, 0);
    const QString expected = QString::fromLatin1(first + "\r\n\r\n" + second + "\r\n\r\n").replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY2(shown.startsWith(expected), qPrintable(shown));
    if (completes)
        QVERIFY2(shown.endsWith(QStringLiteral("HTTP/1.1 200 OK\nContent-Type: application/octet-stream\nContent-Length: 8")),
                 qPrintable(shown));
    else  // and the answer that was refused, which says why
        QCOMPARE(shown, expected + QStringLiteral("HTTP/1.1 302 Found\nLocation: ftp://h/f"));
}

// The generated main() runs the private slots as tests, except init(), cleanup() and the _data
// ones. The moc include has to follow because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestWebAddresses)
#include "tst_webaddresses.moc"

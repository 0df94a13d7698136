#include <sys/socket.h>

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "common/HeldPort.h"
#include "common/MissingPeer.h"
#include "common/ScriptedServer.h"
#include "common/SquidProxy.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/FileService.h"
#include "platform/ProxyFromEnvironment.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

// How Winsock's bytes travel: TLS against nginx with a test CA, and proxies (squid with Debian's
// access rules, and a scripted one for what squid is not set up to say).
class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tlsDownload_data();
    void tlsDownload();
    void certificateRefused_data();
    void certificateRefused();
    void tlsEnd_data();
    void tlsEnd();
    void throughSquid_data();
    void throughSquid();
    void throughSocks_data();
    void throughSocks();
    void desktopSettings_data();
    void desktopSettings();
    void throughTunnel();
    void addedConnectionGoesAsTheFirst();
    void scriptedProxy_data();
    void scriptedProxy();
    void proxySettingProblems_data();
    void proxySettingProblems();
    void noProxyGoesDirect_data();
    void noProxyGoesDirect();
    void downloads_data();
    void downloads();
    void pauseAndContinue_data();
    void pauseAndContinue();

private:
    struct Outcome
    {
        bool connected = false;
        bool closed = false;
        QByteArray bytes;
        QString cut;
        QString error;
        QByteArray proxyAuthorization;  // what the connection gave its request to add
        bool ended() const { return closed || !cut.isEmpty() || !error.isEmpty(); }
    };
    Outcome run(const QProcessEnvironment &env, Winsock::Scheme scheme, const QString &host, quint16 port,
                const QByteArray &request);
    Outcome run(Winsock &winsock, Winsock::Scheme scheme, const QString &host, quint16 port,
                const QByteArray &request);
    QProcessEnvironment trusting() const;

    QTemporaryDir m_dir;
    QString m_certificates;
    QByteArray m_content;
    TlsSite m_site;
    // The site squid reaches as fetch.test: TLS on port 443 of a loopback address of its own when
    // this machine lets a test listen there, since squid tunnels to port 443 alone.
    TlsSite m_proxiedSite;
    QString m_proxiedSkip;
    SquidProxy m_squid;
    QString m_squidMissing;
    // One that wants alice's password on every request.
    SquidProxy m_signInSquid;
    QString m_signInMissing;
    HeldPort m_refusing;  // no one listens there, and no other program can start to
};

using TestFiles::writeFile;

namespace {

QByteArray getRequest(const QString &url)
{
    return "GET " + url.toLatin1() + " HTTP/1.0\r\nAccept: */*\r\n\r\n";
}

QByteArray bodyOf(const QByteArray &response)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

QProcessEnvironment environment(const QStringList &entries)
{
    QProcessEnvironment env;
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return env;
}

// A proxy that answers every CONNECT by tunnelling to one port of 127.0.0.1, whatever the name:
// https through a proxy, end to end, on any port and without squid.
class TunnelProxy : public QTcpServer
{
public:
    explicit TunnelProxy(quint16 target)
        : m_target(target)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                serve(client);
        });
    }
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket *client)
    {
        auto *server = new QTcpSocket(client);
        auto *request = new QByteArray;
        connect(client, &QObject::destroyed, this, [request] { delete request; });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client, server, request] {
            if (server->state() == QAbstractSocket::ConnectedState && request->isEmpty()) {
                server->write(client->readAll());
                return;
            }
            *request += client->readAll();
            if (!request->endsWith("\r\n\r\n"))
                return;
            requests.append(*request);
            request->clear();
            server->connectToHost(QHostAddress::LocalHost, m_target);
        });
        connect(server, &QTcpSocket::connected, client, [client] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
        connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    }

    quint16 m_target;
};

// A SOCKS5 proxy without sign-in that tunnels every CONNECT to one port of 127.0.0.1, whatever
// the name or address asked for, and keeps what it was asked for: a name it alone could resolve.
class SocksTunnel : public QTcpServer
{
public:
    explicit SocksTunnel(quint16 target)
        : m_target(target)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                serve(client);
        });
    }
    QStringList asked;  // "name files.invalid:443", "address 192.0.2.1:443"

private:
    void serve(QTcpSocket *client)
    {
        auto *server = new QTcpSocket(client);
        auto *received = new QByteArray;
        connect(client, &QObject::destroyed, this, [received] { delete received; });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client, server, received] {
            if (server->state() == QAbstractSocket::ConnectedState) {
                server->write(client->readAll());
                return;
            }
            *received += client->readAll();
            if (received->size() == 3 && received->startsWith("\x05\x01\x00")) {
                client->write(QByteArray("\x05\x00", 2));
                received->clear();
                return;
            }
            if (received->size() < 5 || received->at(0) != 0x05 || received->at(1) != 0x01)
                return;
            QString target;
            if (received->at(3) == 0x03 && received->size() == 5 + received->at(4) + 2)
                target = QStringLiteral("name ") + QString::fromLatin1(received->mid(5, received->at(4)));
            else if (received->at(3) == 0x01 && received->size() == 10)
                target = QStringLiteral("address ") + QHostAddress(qFromBigEndian<quint32>(received->constData() + 4)).toString();
            else
                return;
            const auto port = qFromBigEndian<quint16>(received->constData() + received->size() - 2);
            asked.append(target + QLatin1Char(':') + QString::number(port));
            received->clear();
            server->connectToHost(QHostAddress::LocalHost, m_target);
        });
        connect(server, &QTcpSocket::connected, client, [client] {
            client->write(QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10));
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
        connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    }

    quint16 m_target;
};

}

void TestTransport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QSslSocket::supportsSsl(), "Qt's TLS backend is not available");
    const QString root = m_dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(root));
    // Past what a connection holds unfetched, so that the held bytes fill and drain over TLS too.
    m_content = TestFiles::pattern(3 * 1024 * 1024 + 4321, 7);
    QVERIFY(writeFile(root + QStringLiteral("/file.bin"), m_content));
    // nginx redirects "/moved" to "/moved/", whose index is the file.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/moved")));
    QVERIFY(writeFile(root + QStringLiteral("/moved/index.html"), m_content));
    if (const QString missing = TlsSite::whyNoNginx(); !missing.isEmpty())
        SKIP_WITHOUT_PEER(missing);
    QString why;
    QVERIFY2(m_site.startWithOwnCertificates(m_dir.path(), root, &why), qPrintable(why));
    m_certificates = m_site.certificates();

    QRandomGenerator *random = QRandomGenerator::global();
    const QString address = QStringLiteral("127.%1.%2.%3")
                                .arg(random->bounded(1, 255))
                                .arg(random->bounded(0, 256))
                                .arg(random->bounded(1, 255));
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 443)) {
        m_proxiedSkip = QStringLiteral("this machine does not let a test listen on port 443 (%1), where squid's "
                                       "default rules send CONNECT").arg(probe.errorString());
    } else {
        probe.close();
        if (!m_proxiedSite.start(m_dir.filePath(QStringLiteral("nginx-proxied")), m_certificates, root, address, 443,
                                 &m_proxiedSkip))
            QFAIL(qPrintable(m_proxiedSkip));
    }
    const QString proxiedAddress = m_proxiedSkip.isEmpty() ? address : QStringLiteral("127.0.0.1");
    if (!QFileInfo(SquidProxy::program()).isExecutable())
        m_squidMissing = QStringLiteral("squid is not installed at %1 (Debian package squid)").arg(SquidProxy::program());
    else if (!m_squid.start(m_dir.filePath(QStringLiteral("squid")), proxiedAddress + QStringLiteral(" fetch.test\n"),
                            &why))
        QFAIL(qPrintable(why));
    m_signInMissing = !m_squidMissing.isEmpty() ? m_squidMissing : SquidProxy::whyNoSignIn();
    if (m_signInMissing.isEmpty()
        && !m_signInSquid.start(m_dir.filePath(QStringLiteral("squid-sign-in")),
                                proxiedAddress + QStringLiteral(" fetch.test\n"), &why, QStringLiteral("alice"),
                                QStringLiteral("s3cret")))
        QFAIL(qPrintable(why));
}

QProcessEnvironment TestTransport::trusting() const
{
    return TlsSite::trusting(m_certificates);
}

TestTransport::Outcome TestTransport::run(const QProcessEnvironment &env, Winsock::Scheme scheme,
                                          const QString &host, quint16 port, const QByteArray &request)
{
    Winsock winsock;
    winsock.setEnvironment(env);
    return run(winsock, scheme, host, port, request);
}

TestTransport::Outcome TestTransport::run(Winsock &winsock, Winsock::Scheme scheme, const QString &host,
                                          quint16 port, const QByteArray &request)
{
    Outcome o;
    connect(&winsock, &Winsock::Connected, this, [&] {
        o.connected = true;
        o.proxyAuthorization = winsock.proxyAuthorization();
        winsock.SendData(request);
    });
    auto fetch = [&] {
        QByteArray chunk;
        winsock.GetData(chunk);
        o.bytes += chunk;
    };
    connect(&winsock, &Winsock::DataArrival, this, fetch);
    connect(&winsock, &Winsock::PeerClosed, this, [&] {
        fetch();
        o.closed = true;
    });
    connect(&winsock, &Winsock::ConnectionCut, this, [&](const QString &reason) {
        fetch();
        o.cut = reason;
    });
    connect(&winsock, &Winsock::Error, this, [&](const QString &reason) { o.error = reason; });
    winsock.Connect(scheme, host, port);
    if (!QTest::qWaitFor([&] { return o.ended(); }, 60000))
        o.error = QStringLiteral("no end after a minute");
    return o;
}

void TestTransport::tlsDownload_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("trust");  // how the test CA is named
    QTest::newRow("address, SSL_CERT_FILE") << "127.0.0.1" << "file";
    QTest::newRow("name, SSL_CERT_FILE") << "localhost" << "file";
    QTest::newRow("name, SSL_CERT_DIR") << "localhost" << "dir";
}

void TestTransport::tlsDownload()
{
    QFETCH(QString, host);
    QFETCH(QString, trust);
    QProcessEnvironment env = trusting();
    if (trust == QLatin1String("dir")) {
        const QString folder = m_dir.filePath(QStringLiteral("ca-dir"));
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(folder + QStringLiteral("/test-ca.pem"));
        QVERIFY(QFile::copy(m_certificates + QStringLiteral("/ca.pem"), folder + QStringLiteral("/test-ca.pem")));
        env = environment({QStringLiteral("SSL_CERT_DIR=") + folder});
    }
    const quint16 port = m_site.port(QStringLiteral("valid"));
    const Outcome o = run(env, Winsock::Scheme::Https, host, port,
                          getRequest(QStringLiteral("https://%1:%2/file.bin").arg(host).arg(port)));
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QVERIFY2(o.closed, qPrintable(o.cut));
    QVERIFY(o.bytes.startsWith("HTTP/1.1 200 OK\r\n"));
    QCOMPARE(bodyOf(o.bytes).size(), m_content.size());
    QVERIFY(bodyOf(o.bytes) == m_content);
}

void TestTransport::certificateRefused_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QString>("words");
    QTest::newRow("expired") << "expired" << "localhost" << true << "The certificate has expired";
    QTest::newRow("self-signed") << "self-signed" << "localhost" << true << "The certificate is self-signed and not trusted";
    QTest::newRow("wrong name") << "wrong-name" << "localhost" << true << "was issued for another name";
    QTest::newRow("test CA not trusted, address") << "valid" << "127.0.0.1" << false << "is not trusted";
    QTest::newRow("test CA not trusted") << "valid" << "localhost" << false << "is not trusted";
}

void TestTransport::certificateRefused()
{
    QFETCH(QString, certificate);
    QFETCH(QString, host);
    QFETCH(bool, trustTestCa);
    QFETCH(QString, words);
    const quint16 port = m_site.port(certificate);
    const Outcome o = run(trustTestCa ? trusting() : QProcessEnvironment(), Winsock::Scheme::Https, host, port,
                          getRequest(QStringLiteral("https://%1:%2/file.bin").arg(host).arg(port)));
    QVERIFY(!o.connected);
    QVERIFY(o.bytes.isEmpty());
    QVERIFY2(o.error.contains(words), qPrintable(o.error));
}

void TestTransport::tlsEnd_data()
{
    QTest::addColumn<bool>("properClose");
    QTest::newRow("TLS close") << true;
    QTest::newRow("cut without it") << false;
}

// A body without a length ends with the connection; over TLS only its proper close proves it whole.
void TestTransport::tlsEnd()
{
    QFETCH(bool, properClose);
    QSslServer server;
    server.setSslConfiguration(TlsSite::serverConfiguration(m_certificates, QStringLiteral("valid")));
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray sent = "HTTP/1.0 200 OK\r\n\r\nthe first part of a body";
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
        auto *peer = static_cast<QSslSocket *>(server.nextPendingConnection());
        connect(peer, &QSslSocket::readyRead, peer, [&, peer] {
            peer->readAll();
            peer->write(sent);
            if (properClose) {
                peer->disconnectFromHost();
                return;
            }
            peer->flush();
            while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(5000)) {
            }
            ::shutdown(int(peer->socketDescriptor()), SHUT_RDWR);
        });
    });
    const Outcome o = run(trusting(), Winsock::Scheme::Https, QStringLiteral("localhost"), server.serverPort(),
                          getRequest(QStringLiteral("https://localhost/")));
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QCOMPARE(o.bytes, sent);
    QCOMPARE(o.closed, properClose);
    if (!properClose)
        QVERIFY2(o.cut.contains(QStringLiteral("localhost")), qPrintable(o.cut));
}

void TestTransport::throughSquid_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("viaTunnel");  // the https site on port 443, reachable only by a tunnel
    QTest::addColumn<QString>("logged");  // what squid's access log shows, or the refusal's words
    QTest::newRow("http, as composed") << false << false << "GET http://fetch.test:";
    QTest::newRow("https, CONNECT to 443") << true << true << "CONNECT fetch.test:443";
    QTest::newRow("https elsewhere: refused") << true << false << "403";
}

void TestTransport::throughSquid()
{
    QFETCH(bool, https);
    QFETCH(bool, viaTunnel);
    QFETCH(QString, logged);
    if (!m_squidMissing.isEmpty())
        SKIP_WITHOUT_PEER(m_squidMissing);
    if (viaTunnel && !m_proxiedSkip.isEmpty())
        QSKIP(qPrintable(m_proxiedSkip));
    const TlsSite &site = m_proxiedSkip.isEmpty() ? m_proxiedSite : m_site;
    // Elsewhere than 443, squid refuses before any TLS: the port needs no TLS server.
    const quint16 port = !https || !viaTunnel ? site.plainPort() : 443;
    const QString url = QStringLiteral("%1://fetch.test%2/file.bin")
                            .arg(https ? QStringLiteral("https") : QStringLiteral("http"),
                                 port == 443 ? QString() : QStringLiteral(":%1").arg(port));
    QProcessEnvironment env = trusting();
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(m_squid.port());
    env.insert(QStringLiteral("http_proxy"), proxy);
    env.insert(QStringLiteral("https_proxy"), proxy);
    const Outcome o = run(env, https ? Winsock::Scheme::Https : Winsock::Scheme::Http, QStringLiteral("fetch.test"),
                          port, getRequest(url));
    if (logged == QLatin1String("403")) {
        QVERIFY2(!o.connected, qPrintable(o.error + o.bytes.left(300)));
        QVERIFY2(o.error.contains(QStringLiteral("127.0.0.1:%1").arg(m_squid.port())), qPrintable(o.error));
        QVERIFY2(o.error.contains(QStringLiteral("403")), qPrintable(o.error));
        return;
    }
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QVERIFY2(o.closed, qPrintable(o.cut));
    QVERIFY2(o.bytes.startsWith("HTTP/1.1 200 OK\r\n"), o.bytes.left(200).constData());
    QVERIFY(bodyOf(o.bytes) == m_content);
    QTRY_VERIFY2(m_squid.accessLog().contains(logged), qPrintable(m_squid.accessLog()));
    if (!https)
        QVERIFY2(!m_squid.accessLog().contains(QStringLiteral("CONNECT fetch.test:%1").arg(port)),
                 qPrintable(m_squid.accessLog()));
}

void TestTransport::throughTunnel()
{
    TunnelProxy proxy(m_site.port(QStringLiteral("valid")));
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    QProcessEnvironment env = trusting();
    env.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort()));
    const Outcome o = run(env, Winsock::Scheme::Https, QStringLiteral("fetch.test"), 443,
                          getRequest(QStringLiteral("https://fetch.test/file.bin")));
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QVERIFY2(o.closed, qPrintable(o.cut));
    QVERIFY(bodyOf(o.bytes) == m_content);
    QCOMPARE(proxy.requests.size(), 1);
    QCOMPARE(proxy.requests.first(), QByteArray("CONNECT fetch.test:443 HTTP/1.1\r\nHost: fetch.test:443\r\n\r\n"));
}

// A connection a download adds finds the server as its first one does: through the same
// proxy, trusting the same certificates (the host is known to the proxy alone).
void TestTransport::addedConnectionGoesAsTheFirst()
{
    TunnelProxy proxy(m_site.port(QStringLiteral("valid")));
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    QProcessEnvironment env = trusting();
    env.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort()));
    Winsock first;
    first.setEnvironment(env);
    first.setDesktopProxyAsked(false);
    const std::unique_ptr<Winsock> added = first.alike();
    const Outcome o = run(*added, Winsock::Scheme::Https, QStringLiteral("fetch.test"), 443,
                          getRequest(QStringLiteral("https://fetch.test/file.bin")));
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QVERIFY2(o.closed, qPrintable(o.cut));
    QVERIFY(bodyOf(o.bytes) == m_content);
    QCOMPARE(proxy.requests.size(), 1);
    QCOMPARE(added->proxyName(), QStringLiteral("127.0.0.1:%1").arg(proxy.serverPort()));
}

void TestTransport::scriptedProxy_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("credentials");  // user:password@ in the proxy URL
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("expectedRequest");  // its start as the proxy gets it
    QTest::addColumn<QString>("words");  // of the error; empty: the answer arrives as bytes

    const QByteArray basic = "Proxy-Authorization: Basic " + QByteArray("alice:s3cret").toBase64() + "\r\n";
    // The request goes as composed: its credentials are the composer's to add, from proxyAuthorization().
    const QByteArray ok = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi";
    const QByteArray asks = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n";
    QTest::newRow("http, credentials to the proxy")
        << false << "alice:s3cret@" << ok << QByteArray("GET http://fetch.test/f HTTP/1.0\r\nAccept: */*\r\n")
        << "";
    QTest::newRow("http, no credentials, 407") << false << "" << asks << QByteArray("GET http://fetch.test/f ")
                                               << "asks for a user name and password";
    QTest::newRow("http, wrong credentials, 407")
        << false << "alice:s3cret@" << asks << QByteArray("GET ") << "did not accept the user name and password";
    QTest::newRow("https, CONNECT with credentials, 403")
        << true << "alice:s3cret@" << QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n")
        << "CONNECT fetch.test:443 HTTP/1.1\r\nHost: fetch.test:443\r\n" + basic << "refused to connect to fetch.test:443";
    QTest::newRow("https, 407") << true << "" << asks << QByteArray("CONNECT fetch.test:443 ")
                                << "asks for a user name and password";
    // Its end read as an answer's header is: the empty line a bare LF after CR LF lines, or CR LF after LF.
    QTest::newRow("https, 403 ended by LF CR LF")
        << true << "" << QByteArray("HTTP/1.1 403 Forbidden\nVia: 1.1 proxy\n\r\n") << QByteArray("CONNECT ")
        << "refused to connect to fetch.test:443";
    QTest::newRow("https, 407 in CR LF lines ended by a bare LF")
        << true << "" << QByteArray("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\n")
        << QByteArray("CONNECT ") << "asks for a user name and password";
    QTest::newRow("https, not an answer") << true << "" << QByteArray("SSH-2.0-OpenSSH\r\n\r\n")
                                          << QByteArray("CONNECT ") << "answer that cannot be read";
}

void TestTransport::scriptedProxy()
{
    QFETCH(bool, https);
    QFETCH(QString, credentials);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, expectedRequest);
    QFETCH(QString, words);
    ScriptedServer proxy;
    QVERIFY(proxy.start());
    proxy.setReply(ScriptedServer::whole(answer));
    const QString setting = QStringLiteral("http://%1%2").arg(credentials, proxy.hostName());
    const QProcessEnvironment env = environment({QStringLiteral("http_proxy=") + setting,
                                                 QStringLiteral("https_proxy=") + setting});
    const quint16 port = https ? 443 : 80;
    const Outcome o = run(env, https ? Winsock::Scheme::Https : Winsock::Scheme::Http, QStringLiteral("fetch.test"),
                          port, getRequest(QStringLiteral("http://fetch.test/f")));
    QCOMPARE(proxy.requests.size(), 1);
    QVERIFY2(proxy.requests.first().startsWith(expectedRequest), proxy.requests.first().constData());
    // For the requests the proxy forwards alone; a tunnel's CONNECT carried them.
    QCOMPARE(o.proxyAuthorization, !https && !credentials.isEmpty() && o.connected
                                       ? "Basic " + QByteArray("alice:s3cret").toBase64() : QByteArray());
    if (words.isEmpty()) {
        QVERIFY2(o.closed, qPrintable(o.error));
        QCOMPARE(o.bytes, answer);
        return;
    }
    QVERIFY(o.bytes.isEmpty());
    QVERIFY2(o.error.contains(words), qPrintable(o.error));
    QVERIFY2(o.error.contains(proxy.hostName()), qPrintable(o.error));
    for (const char *secret : {"alice", "s3cret"})
        QVERIFY2(!o.error.contains(QLatin1String(secret)), qPrintable(o.error));
}

void TestTransport::proxySettingProblems_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("words");
    QVERIFY(m_refusing.port() != 0);
    const quint16 closed = m_refusing.port();
    QTest::newRow("proxy not listening") << QStringList{QStringLiteral("http_proxy=http://127.0.0.1:%1").arg(closed)}
                                         << false << QStringLiteral("127.0.0.1:%1 (from http_proxy)").arg(closed);
    QTest::newRow("proxy with a password not listening")
        << QStringList{QStringLiteral("http_proxy=http://alice:s3cret@127.0.0.1:%1").arg(closed)} << false
        << QStringLiteral("127.0.0.1:%1 (from http_proxy) could not be reached").arg(closed);
    QTest::newRow("tunnel proxy not listening")
        << QStringList{QStringLiteral("https_proxy=http://127.0.0.1:%1").arg(closed)} << true
        << QStringLiteral("127.0.0.1:%1 (from https_proxy) could not be reached").arg(closed);
    QTest::newRow("socks4") << QStringList{"all_proxy=socks4://127.0.0.1:1080"} << true
                            << "all_proxy cannot be used: SOCKS4 proxies are not supported";
    QTest::newRow("bad no_proxy") << QStringList{"http_proxy=http://127.0.0.1:1", "no_proxy=exa!mple"} << false
                                  << "no_proxy cannot be used";
    QTest::newRow("CA file holds nothing") << QStringList{"SSL_CERT_FILE=/dev/null"} << true
                                           << "SSL_CERT_FILE names /dev/null";
}

void TestTransport::proxySettingProblems()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, https);
    QFETCH(QString, words);
    const Outcome o = run(::environment(environment), https ? Winsock::Scheme::Https : Winsock::Scheme::Http,
                          QStringLiteral("fetch.test"), https ? 443 : 80, getRequest(QStringLiteral("http://fetch.test/")));
    QVERIFY(!o.connected);
    QVERIFY2(o.error.contains(words), qPrintable(o.error));
    for (const char *secret : {"alice", "s3cret"})
        QVERIFY2(!o.error.contains(QLatin1String(secret)), qPrintable(o.error));
}

void TestTransport::noProxyGoesDirect_data()
{
    QTest::addColumn<QString>("noProxy");  // %1 is the server's name
    QTest::addColumn<bool>("direct");
    QTest::newRow("not named") << "" << false;
    QTest::newRow("named") << "example.org,%1" << true;
    QTest::newRow("named with its port") << "%1:{port}" << true;
    QTest::newRow("another port") << "%1:1" << false;
    QTest::newRow("star") << "*" << true;
}

// Loopback names and addresses always go direct; the machine's own name, resolving to a loopback
// address, is one the proxy settings decide for.
void TestTransport::noProxyGoesDirect()
{
    QFETCH(QString, noProxy);
    QFETCH(bool, direct);
    const QString host = QHostInfo::localHostName();
    QHostAddress address;
    for (const QHostAddress &a : QHostInfo::fromName(host).addresses()) {
        if (a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol)
            address = a;
    }
    if (address.isNull() || ProxyFromEnvironment::isLoopback(host))
        QSKIP("the machine's name does not resolve to a loopback address");
    ScriptedServer proxy;
    QVERIFY(proxy.start());
    proxy.setReply(ScriptedServer::whole("HTTP/1.0 502 Bad Gateway\r\n\r\n"));
    ScriptedServer server;
    QVERIFY(server.listen(address, 0));
    const QByteArray content = TestFiles::pattern(50000, 4);
    server.setResponder(ScriptedServer::fileResponder(content));

    Winsock winsock;
    QProcessEnvironment env = environment({QStringLiteral("http_proxy=http://") + proxy.hostName()});
    if (!noProxy.isEmpty())
        env.insert(QStringLiteral("no_proxy"), QString(noProxy)
                                                   .replace(QStringLiteral("%1"), host)
                                                   .replace(QStringLiteral("{port}"),
                                                            QString::number(server.serverPort())));
    winsock.setEnvironment(env);
    FileService files;
    Clock clock;
    Transfer transfer(files, clock, winsock);
    const QString path = m_dir.filePath(QStringLiteral("direct.bin"));
    QFile::remove(path);
    transfer.start(QStringLiteral("http://%1:%2/direct.bin").arg(host).arg(server.serverPort()), path,
                   Transfer::Mode::New);
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 30000);
    QCOMPARE(server.requests.size(), direct ? 1 : 0);
    QCOMPARE(proxy.requests.size(), direct ? 0 : 1);
    QCOMPARE(transfer.state(), direct ? Transfer::State::Completed : Transfer::State::Failed);
    if (direct)
        QVERIFY(TestFiles::readFile(path) == content);
}

void TestTransport::downloads_data()
{
    QTest::addColumn<QString>("url");  // {name}: the port of that server; fetch.test goes through squid
    QTest::addColumn<qint64>("existing");  // bytes of the file already there, continued; -1: no file
    QTest::addColumn<QString>("expected");  // "complete", "refused", or the words of a failed connection
    // Through the squid that wants a password: "user:password@" in the proxy setting, or "none"
    // for no credentials; empty: the squid that wants none.
    QTest::addColumn<QString>("signIn");

    auto row = [](const char *name, const char *url, qint64 existing, const char *expected, const char *signIn = "") {
        QTest::newRow(name) << QString::fromLatin1(url) << existing << QString::fromLatin1(expected)
                            << QString::fromLatin1(signIn);
    };
    row("whole", "https://localhost:{valid}/file.bin", -1, "complete");
    row("continuation", "https://localhost:{valid}/file.bin", 1234567, "complete");
    row("continuation refused", "https://localhost:{no-ranges}/file.bin", 1000000, "refused");
    row("expired", "https://localhost:{expired}/file.bin", -1, "The certificate has expired");
    row("self-signed, file kept", "https://localhost:{self-signed}/file.bin", 1000000, "self-signed");
    row("wrong name, file kept", "https://localhost:{wrong-name}/file.bin", 1000000, "for another name");
    // The scheme decides: an https URL is never fetched in plain text, whatever answers there.
    row("plain server behind https", "https://localhost:{plain}/file.bin", -1,
        "The secure connection failed: the server did not answer in TLS. It may serve only plain http");
    row("http through squid", "http://fetch.test:{proxied-plain}/file.bin", -1, "complete");
    row("continuation through squid", "http://fetch.test:{proxied-plain}/file.bin", 2000000, "complete");
    row("https through squid", "https://fetch.test/file.bin", -1, "complete");
    row("https through squid, continued", "https://fetch.test/file.bin", 3000000, "complete");
    row("squid refuses the tunnel", "https://fetch.test:{proxied-plain}/file.bin", 1000000,
        "The proxy {squid} refused to connect to fetch.test:{proxied-plain} (403");
    // Every request carries the password: the redirect's next hop goes over the connection kept
    // from it, and a continuation's too.
    row("http through squid with a password, redirected", "http://fetch.test:{proxied-plain}/moved", -1, "complete",
        "alice:s3cret@");
    row("http through squid with a password, redirected and continued", "http://fetch.test:{proxied-plain}/moved",
        1500000, "complete", "alice:s3cret@");
    row("https through squid with a password", "https://fetch.test/file.bin", -1, "complete", "alice:s3cret@");
    // Where the variable gives none, or one squid refuses, the user is asked for the proxy: here
    // the question is cancelled.
    row("squid wants a password none was given", "http://fetch.test:{proxied-plain}/moved", 1000000,
        "Sign-in was cancelled.", "none");
    row("squid refuses the password given", "http://fetch.test:{proxied-plain}/moved", -1,
        "Sign-in was cancelled.", "alice:wrong@");
}

void TestTransport::downloads()
{
    QFETCH(QString, url);
    QFETCH(qint64, existing);
    QFETCH(QString, expected);
    QFETCH(QString, signIn);
    const bool proxied = url.contains(QLatin1String("fetch.test"));
    if (proxied && !m_squidMissing.isEmpty())
        SKIP_WITHOUT_PEER(m_squidMissing);
    if (!signIn.isEmpty() && !m_signInMissing.isEmpty())
        SKIP_WITHOUT_PEER(m_signInMissing);
    const SquidProxy &squid = signIn.isEmpty() ? m_squid : m_signInSquid;
    if (url.startsWith(QLatin1String("https://fetch.test/")) && !m_proxiedSkip.isEmpty())
        QSKIP(qPrintable(m_proxiedSkip));
    const TlsSite &proxiedSite = m_proxiedSkip.isEmpty() ? m_proxiedSite : m_site;
    auto fill = [&](QString text) {
        for (const QString &name : TlsSite::certificateNames() + QStringList{QStringLiteral("no-ranges")})
            text.replace(QLatin1Char('{') + name + QLatin1Char('}'), QString::number(m_site.port(name)));
        text.replace(QStringLiteral("{plain}"), QString::number(m_site.plainPort()));
        text.replace(QStringLiteral("{proxied-plain}"), QString::number(proxiedSite.plainPort()));
        return text.replace(QStringLiteral("{squid}"), QStringLiteral("127.0.0.1:%1").arg(squid.port()));
    };
    url = fill(url);
    expected = fill(expected);

    const QString path = m_dir.filePath(QStringLiteral("download.bin"));
    QFile::remove(path);
    const QByteArray before = existing < 0 ? QByteArray() : m_content.left(existing);
    if (existing >= 0)
        QVERIFY(writeFile(path, before));
    QProcessEnvironment env = trusting();
    if (proxied) {
        const QString credentials = signIn == QLatin1String("none") ? QString() : signIn;
        const QString proxy = QStringLiteral("http://%1%2:%3").arg(credentials, QStringLiteral("127.0.0.1")).arg(squid.port());
        env.insert(QStringLiteral("http_proxy"), proxy);
        env.insert(QStringLiteral("https_proxy"), proxy);
    }
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(env);
    Transfer transfer(files, clock, winsock);
    std::optional<Transfer::Failure> failure;
    connect(&transfer, &Transfer::failed, this, [&](const Transfer::Failure &f) { failure = f; });
    QList<Transfer::SignInRequest> asked;
    connect(&transfer, &Transfer::signInNeeded, this, [&](const Transfer::SignInRequest &request) {
        asked.append(request);
        QTimer::singleShot(0, &transfer, [&] { transfer.cancelSignIn(); });
    });
    const qsizetype logBefore = proxied ? squid.accessLog().size() : 0;
    transfer.start(url, path, existing < 0 ? Transfer::Mode::New : Transfer::Mode::Resume);
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed || failure, 60000);

    if (expected == QLatin1String("complete")) {
        QVERIFY2(!failure, qPrintable(failure ? failure->reason : QString()));
        QVERIFY(TestFiles::readFile(path) == m_content);
        // No request of this download was refused for want of the password.
        if (!signIn.isEmpty())
            QTRY_VERIFY2(squid.accessLog().mid(logBefore).contains(QLatin1String(" alice ")), qPrintable(squid.accessLog()));
        if (proxied)
            QVERIFY2(!squid.accessLog().mid(logBefore).contains(QLatin1String("TCP_DENIED")), qPrintable(squid.accessLog()));
        return;
    }
    QVERIFY(failure);
    if (expected == QLatin1String("refused")) {
        QCOMPARE(failure->kind, Transfer::Failure::ResumeRefused);
    } else if (expected.startsWith(QLatin1String("Sign-in"))) {
        QCOMPARE(failure->reason, expected);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().proxy);
        QCOMPARE(asked.first().server, QStringLiteral("127.0.0.1:%1").arg(squid.port()));
    } else {
        QCOMPARE(failure->kind, Transfer::Failure::Connection);
        QVERIFY2(failure->reason.contains(expected), qPrintable(failure->reason));
        QCOMPARE(failure->host, url.section(QLatin1Char('/'), 2, 2));
    }
    // Nothing written: no file made, an existing one as it was.
    QCOMPARE(QFileInfo::exists(path), existing >= 0);
    if (existing >= 0)
        QVERIFY(TestFiles::readFile(path) == before);
}

void TestTransport::throughSocks_data()
{
    QTest::addColumn<QString>("proxy");  // all_proxy; {tunnel}, {microsocks}, {signed-in}: those proxies' ports
    QTest::addColumn<QString>("url");  // {host}: a name of this machine that is not loopback by its name
    QTest::addColumn<QString>("expected");  // "complete", or the words of the failure
    QTest::addColumn<QString>("asked");  // what the scripted tunnel was asked for

    auto row = [](const char *name, const char *proxy, const char *url, const char *expected, const char *asked = "") {
        QTest::newRow(name) << QString::fromLatin1(proxy) << QString::fromLatin1(url) << QString::fromLatin1(expected)
                            << QString::fromLatin1(asked);
    };
    // A name that resolves nowhere reaches its server through socks5h alone: no lookup was made here.
    // fetch.test resolves nowhere but in the scripted tunnel: the name reaches it through socks5h
    // alone, and TLS runs end to end inside, verified for that name.
    row("socks5h, https, name to the proxy", "socks5h://127.0.0.1:{tunnel}", "https://fetch.test/file.bin",
        "complete", "name fetch.test:443");
    row("socks5, name resolved here", "socks5://127.0.0.1:{tunnel}", "https://fetch.test/file.bin",
        "Host not found");
    row("microsocks, name to the proxy", "socks5h://127.0.0.1:{microsocks}", "http://{host}:{plain}/file.bin",
        "complete");
    row("microsocks, name resolved here", "socks5://127.0.0.1:{microsocks}", "http://{host}:{plain}/file.bin",
        "complete");
    row("microsocks signed in", "socks5h://alice:s3cret@127.0.0.1:{signed-in}", "http://{host}:{plain}/file.bin",
        "complete");
    row("microsocks, password refused", "socks5h://alice:wrong@127.0.0.1:{signed-in}",
        "http://{host}:{plain}/file.bin", "did not accept the user name and password in all_proxy");
    row("microsocks, no password given", "socks5h://127.0.0.1:{signed-in}", "http://{host}:{plain}/file.bin",
        "asks for a user name and password");
}

void TestTransport::throughSocks()
{
    QFETCH(QString, proxy);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QFETCH(QString, asked);
    SocksTunnel tunnel(m_site.port(QStringLiteral("valid")));
    QVERIFY(tunnel.listen(QHostAddress::LocalHost));
    ServerProcess microsocks;
    ServerProcess signedIn;
    if (proxy.contains(QLatin1String("{microsocks}")) || proxy.contains(QLatin1String("{signed-in}"))) {
        const QString program = QStringLiteral("/usr/bin/microsocks");
        if (!QFileInfo(program).isExecutable())
            SKIP_WITHOUT_PEER(QStringLiteral("microsocks is not installed at %1 (Debian package microsocks)").arg(program));
        const quint16 open = ServerProcess::freePort();
        const quint16 closed = ServerProcess::freePort();
        QString why;
        QVERIFY2(microsocks.start(program, {"-i", "127.0.0.1", "-p", QString::number(open)}, "127.0.0.1", open, &why),
                 qPrintable(why));
        QVERIFY2(signedIn.start(program, {"-i", "127.0.0.1", "-p", QString::number(closed), "-u", "alice", "-P", "s3cret"},
                                "127.0.0.1", closed, &why),
                 qPrintable(why));
        proxy.replace(QStringLiteral("{microsocks}"), QString::number(open));
        proxy.replace(QStringLiteral("{signed-in}"), QString::number(closed));
        // The loopback names go direct by rule; microsocks reaches the servers by this machine's own name.
        const QString host = QHostInfo::localHostName();
        const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
        if (!addresses.contains(QHostAddress(QHostAddress::LocalHost)))
            QSKIP(qPrintable(QStringLiteral("this machine's name %1 does not resolve to 127.0.0.1, where the test's "
                                            "servers listen").arg(host)));
        url.replace(QStringLiteral("{host}"), host);
    }
    proxy.replace(QStringLiteral("{tunnel}"), QString::number(tunnel.serverPort()));
    url.replace(QStringLiteral("{plain}"), QString::number(m_site.plainPort()));
    url.replace(QStringLiteral("{valid}"), QString::number(m_site.port(QStringLiteral("valid"))));

    QProcessEnvironment env = trusting();
    env.insert(QStringLiteral("all_proxy"), proxy);
    const QString path = m_dir.filePath(QStringLiteral("socks.bin"));
    QFile::remove(path);
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(env);
    Transfer transfer(files, clock, winsock);
    std::optional<Transfer::Failure> failure;
    connect(&transfer, &Transfer::failed, this, [&](const Transfer::Failure &f) { failure = f; });
    transfer.start(url, path, Transfer::Mode::New);
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed || failure, 60000);
    if (!asked.isEmpty())
        QCOMPARE(tunnel.asked, QStringList{asked});
    if (expected == QLatin1String("complete")) {
        QVERIFY2(!failure, qPrintable(failure ? failure->reason : QString()));
        QVERIFY(TestFiles::readFile(path) == m_content);
        QCOMPARE(winsock.proxySource(), QStringLiteral("all_proxy"));
        return;
    }
    QVERIFY(failure);
    QVERIFY2(failure->reason.contains(expected), qPrintable(failure->reason));
    QVERIFY2(!failure->reason.contains(QLatin1String("s3cret")) && !failure->reason.contains(QLatin1String("wrong")),
             qPrintable(failure->reason));
    QVERIFY(!QFileInfo::exists(path));
}

void TestTransport::desktopSettings_data()
{
    QTest::addColumn<QString>("desktop");  // GNOME or KDE
    QTest::addColumn<QStringList>("settings");  // gsettings "schema key value", or kioslaverc lines
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("expected");  // "squid", or words of the failure
    // {squid}: its port; {closed}: a port where nothing listens; {pac}: the PAC file's URL
    auto row = [](const char *name, const char *desktop, const QStringList &settings, const QString &expected,
                  const QStringList &variables = {}) {
        QTest::newRow(name) << QString::fromLatin1(desktop) << settings << variables << expected;
    };
    const QStringList gnomeManual{"org.gnome.system.proxy mode manual", "org.gnome.system.proxy.http host 127.0.0.1",
                                  "org.gnome.system.proxy.http port {squid}"};
    row("GNOME manual", "GNOME", gnomeManual, "squid");
    row("GNOME, host ignored", "GNOME", gnomeManual + QStringList{"org.gnome.system.proxy ignore-hosts ['*.test']"},
        "Host not found");
    row("GNOME none", "GNOME", {"org.gnome.system.proxy mode none", "org.gnome.system.proxy.http host 127.0.0.1",
                                "org.gnome.system.proxy.http port {squid}"},
        "Host not found");
    // The script's first proxy does not answer: the next is tried, in its order.
    row("GNOME PAC", "GNOME", {"org.gnome.system.proxy mode auto", "org.gnome.system.proxy autoconfig-url {pac}"},
        "squid");
    row("variables first", "GNOME", gnomeManual, "127.0.0.1:{closed} (from http_proxy) could not be reached",
        {"http_proxy=http://127.0.0.1:{closed}"});
    row("KDE manual", "KDE", {"ProxyType=1", "httpProxy=http://127.0.0.1 {squid}"}, "squid");
    row("KDE, host exempt", "KDE", {"ProxyType=1", "httpProxy=http://127.0.0.1 {squid}", "NoProxyFor=.test"},
        "Host not found");
    row("KDE PAC", "KDE", {"ProxyType=2", "Proxy Config Script={pac}"}, "squid");
    row("KDE environment", "KDE", {"ProxyType=4", "httpProxy=SITE_PROXY"}, "squid",
        {"SITE_PROXY=http://127.0.0.1:{squid}"});
}

void TestTransport::desktopSettings()
{
    QFETCH(QString, desktop);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, variables);
    QFETCH(QString, expected);
    if (!m_squidMissing.isEmpty())
        SKIP_WITHOUT_PEER(m_squidMissing);
    if (QStandardPaths::findExecutable(QStringLiteral("proxy")).isEmpty())
        SKIP_WITHOUT_PEER(QStringLiteral("libproxy's tool proxy is not installed (Debian package libproxy-tools)"));
    HeldPort closed;
    QVERIFY(closed.port() != 0);
    ScriptedServer pacServer;
    QVERIFY(pacServer.start());
    const QByteArray script = "function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:"
        + QByteArray::number(closed.port()) + "; PROXY 127.0.0.1:" + QByteArray::number(m_squid.port())
        + "; DIRECT\"; }\n";
    pacServer.setReply(ScriptedServer::whole("HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n"
                                             "Content-Length: " + QByteArray::number(script.size())
                                             + "\r\nConnection: close\r\n\r\n" + script));
    auto fill = [&](QString text) {
        return text.replace(QStringLiteral("{squid}"), QString::number(m_squid.port()))
            .replace(QStringLiteral("{closed}"), QString::number(closed.port()))
            .replace(QStringLiteral("{pac}"), pacServer.url(QStringLiteral("/proxy.pac")));
    };
    QTemporaryDir config;
    QProcessEnvironment env = trusting();
    env.insert(QStringLiteral("HOME"), config.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    for (const QString &variable : variables)
        env.insert(variable.section(QLatin1Char('='), 0, 0), fill(variable.section(QLatin1Char('='), 1)));
    if (desktop == QLatin1String("GNOME")) {
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        env.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
        // A keyfile of the test's own: the machine's settings stay untouched, and no bus is needed.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        for (const QString &setting : settings) {
            QProcess gsettings;
            gsettings.setProcessEnvironment(env);
            const QStringList words = fill(setting).split(QLatin1Char(' '));
            gsettings.start(QStringLiteral("gsettings"), QStringList{"set"} + words.mid(0, 2)
                                                             + QStringList{words.mid(2).join(QLatin1Char(' '))});
            QVERIFY(gsettings.waitForFinished(10000));
            QVERIFY2(gsettings.exitCode() == 0, gsettings.readAllStandardError().constData());
        }
    } else {
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        QVERIFY(writeFile(config.filePath(QStringLiteral("kioslaverc")),
                          fill(QStringLiteral("[Proxy Settings]\n") + settings.join(QLatin1Char('\n'))).toUtf8()));
    }

    const QString path = m_dir.filePath(QStringLiteral("desktop.bin"));
    QFile::remove(path);
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(env);
    Transfer transfer(files, clock, winsock);
    std::optional<Transfer::Failure> failure;
    connect(&transfer, &Transfer::failed, this, [&](const Transfer::Failure &f) { failure = f; });
    const TlsSite &proxiedSite = m_proxiedSkip.isEmpty() ? m_proxiedSite : m_site;
    const QString url = QStringLiteral("http://fetch.test:%1/file.bin").arg(proxiedSite.plainPort());
    transfer.start(url, path, Transfer::Mode::New);
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed || failure, 60000);
    if (expected == QLatin1String("squid")) {
        QVERIFY2(!failure, qPrintable(failure ? failure->reason : QString()));
        QVERIFY(TestFiles::readFile(path) == m_content);
        QCOMPARE(winsock.proxyName(), QStringLiteral("127.0.0.1:%1").arg(m_squid.port()));
        QCOMPARE(winsock.proxySource(), QStringLiteral("the desktop's settings"));
        QTRY_VERIFY2(m_squid.accessLog().contains(url), qPrintable(m_squid.accessLog()));
        return;
    }
    QVERIFY(failure);
    QVERIFY2(failure->reason.contains(fill(expected)), qPrintable(failure->reason));
}

void TestTransport::pauseAndContinue_data()
{
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("direct") << false;
    QTest::newRow("through a tunnel") << true;
}

void TestTransport::pauseAndContinue()
{
    QFETCH(bool, throughProxy);
    TunnelProxy proxy(m_site.port(QStringLiteral("valid")));
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    QProcessEnvironment env = trusting();
    if (throughProxy)
        env.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort()));
    const QString url = throughProxy ? QStringLiteral("https://fetch.test/file.bin")
                                     : QStringLiteral("https://localhost:%1/file.bin").arg(m_site.port(QStringLiteral("valid")));
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(env);
    Transfer transfer(files, clock, winsock);
    int pauses = 0;
    int pieces = 0;
    // Paused after the first and the third piece, continued at once from the file's length.
    connect(&transfer, &Transfer::progressed, this, [&] {
        if (transfer.state() != Transfer::State::Receiving || pauses >= 2 || ++pieces % 2 == 0)
            return;
        if (transfer.pause()) {
            ++pauses;
            QMetaObject::invokeMethod(this, [&] { QVERIFY(transfer.continueDownload()); }, Qt::QueuedConnection);
        }
    });
    const QString path = m_dir.filePath(QStringLiteral("paused.bin"));
    QFile::remove(path);
    transfer.start(url, path, Transfer::Mode::New);
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 60000);
    QCOMPARE(transfer.state(), Transfer::State::Completed);
    QCOMPARE(pauses, 2);
    QVERIFY(TestFiles::readFile(path) == m_content);
    if (throughProxy)
        QCOMPARE(proxy.requests.size(), 3);
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"

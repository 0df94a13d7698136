// A proxy that asks for a password (407): the proxy variable's credentials first, then the
// password store under the proxy's origin, then the user, for the proxy; the next request (or
// CONNECT) carries the answer, to the proxy alone. Against squid with basic_ncsa_auth for plain
// http, and a scripted proxy for a tunnel's CONNECT (squid tunnels to port 443 alone).
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/MissingPeer.h"
#include "common/ScriptedServer.h"
#include "common/SquidProxy.h"
#include "common/TestFiles.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Response.h"
#include "transfer/Transfer.h"

namespace {

const QByteArray Right = "Basic " + QByteArray("alice:s3cret").toBase64();

class MemoryPasswords : public PasswordStore
{
public:
    bool available() const override { return true; }
    void find(const QString &key, Found found) override
    {
        QTimer::singleShot(1, [this, key, found] {
            found(kept.contains(key) ? std::optional<Credentials>(kept.value(key)) : std::nullopt);
        });
    }
    void store(const QString &key, const Credentials &credentials) override { kept.insert(key, credentials); }
    QHash<QString, Credentials> kept;
};

}

class TestProxySignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void squid_data();
    void squid();
    void tunnel_data();
    void tunnel();

private:
    QTemporaryDir m_dir;
    SquidProxy m_squid;
    QString m_squidMissing;
    ScriptedServer m_origin;
    QList<QByteArray> m_originRequests;
    QByteArray m_content;
};

void TestProxySignIn::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("HOME", m_dir.path().toLocal8Bit());
    m_content = TestFiles::pattern(50000, 5);
    QVERIFY(m_origin.start());
    m_origin.setResponder([this](const QByteArray &request) {
        m_originRequests.append(request);
        return ScriptedServer::whole(ScriptedServer::response200(m_content));
    });
    if (!QFileInfo(SquidProxy::program()).isExecutable())
        m_squidMissing = QStringLiteral("squid is not installed (Debian package squid)");
    else
        m_squidMissing = SquidProxy::whyNoSignIn();
    if (!m_squidMissing.isEmpty())
        return;
    QString why;
    QVERIFY2(m_squid.start(m_dir.filePath(QStringLiteral("squid")), QStringLiteral("127.0.0.1 fetch.test\n"), &why,
                           QStringLiteral("alice"), QStringLiteral("s3cret")),
             qPrintable(why));
}

void TestProxySignIn::squid_data()
{
    QTest::addColumn<QString>("variable");  // the proxy variable's user information
    QTest::addColumn<bool>("typed");        // the user signs in; else cancels
    QTest::addColumn<bool>("remember");
    QTest::newRow("none in the variable: asked, remembered for the next download") << "" << true << true;
    QTest::newRow("a wrong one in the variable: asked") << "alice:wrong@" << true << false;
    QTest::newRow("the variable's right: not asked") << "alice:s3cret@" << false << false;
    QTest::newRow("cancelled") << "" << false << false;
}

void TestProxySignIn::squid()
{
    if (!m_squidMissing.isEmpty())
        SKIP_WITHOUT_PEER(m_squidMissing);
    QFETCH(QString, variable);
    QFETCH(bool, typed);
    QFETCH(bool, remember);
    const bool asks = variable != QLatin1String("alice:s3cret@");
    const bool completes = typed || !asks;
    MemoryPasswords passwords;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://") + variable + QStringLiteral("127.0.0.1:%1").arg(m_squid.port()));
    const QString proxyName = QStringLiteral("127.0.0.1:%1").arg(m_squid.port());
    const QString url = QStringLiteral("http://fetch.test:%1/f.bin").arg(m_origin.serverPort());
    QTemporaryDir dir;
    m_originRequests.clear();
    for (int run = 0; run < (remember ? 2 : 1); ++run) {
        FileService files;
        Clock clock;
        Winsock winsock;
        winsock.setEnvironment(environment);
        Transfer transfer(files, clock, winsock);
        transfer.setPasswordStore(&passwords);
        QList<Transfer::SignInRequest> asked;
        connect(&transfer, &Transfer::signInNeeded, &transfer, [&](const Transfer::SignInRequest &request) {
            asked.append(request);
            QTimer::singleShot(1, &transfer, [&] {
                if (typed && asked.size() == 1)
                    transfer.signIn(Credentials{QStringLiteral("alice"), QStringLiteral("s3cret")}, remember);
                else
                    transfer.cancelSignIn();
            });
        });
        QSignalSpy failed(&transfer, &Transfer::failed);
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(run));
        QVERIFY(transfer.start(url, path, Transfer::Mode::New));
        QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                     || transfer.state() == Transfer::State::Failed, 20000);
        QCOMPARE(asked.size(), asks && run == 0 ? 1 : 0);
        if (!asked.isEmpty()) {
            QVERIFY(asked.first().proxy);
            QCOMPARE(asked.first().server, proxyName);
            QCOMPARE(asked.first().realm, QStringLiteral("fetchmere-test"));
            QVERIFY(asked.first().unencrypted);
        }
        if (completes) {
            QCOMPARE(transfer.state(), Transfer::State::Completed);
            QCOMPARE(TestFiles::readFile(path), m_content);
        } else {
            QCOMPARE(transfer.state(), Transfer::State::Failed);
            QVERIFY(failed.first().first().value<Transfer::Failure>().reason.contains(QStringLiteral("cancelled")));
        }
    }
    QCOMPARE(passwords.kept.value(PasswordStore::KeyFor(Origin::Of(QStringLiteral("http://") + proxyName + QStringLiteral("/")),
                                                        "fetchmere-test")).password,
             remember ? QStringLiteral("s3cret") : QString());
    // The proxy's sign-in went to the proxy alone.
    for (const QByteArray &request : std::as_const(m_originRequests)) {
        QVERIFY2(Response::FieldValues(request, "Proxy-Authorization:").isEmpty(), request.constData());
        QVERIFY2(Response::FieldValues(request, "Authorization:").isEmpty(), request.constData());
    }
}

void TestProxySignIn::tunnel_data()
{
    QTest::addColumn<QString>("variable");     // the proxy variable's user information
    QTest::addColumn<bool>("remembered");      // the store holds alice's password for the proxy
    QTest::addColumn<bool>("typed");           // the user signs in; else cancels
    QTest::addColumn<int>("dialogs");
    QTest::newRow("none in the variable: the user, for the proxy") << "" << false << true << 1;
    QTest::newRow("a wrong one in the variable: the user") << "alice:wrong@" << false << true << 1;
    QTest::newRow("remembered under the proxy's origin") << "" << true << false << 0;
    QTest::newRow("cancelled") << "" << false << false << 1;
}

void TestProxySignIn::tunnel()
{
    QFETCH(QString, variable);
    QFETCH(bool, remembered);
    QFETCH(bool, typed);
    QFETCH(int, dialogs);

    ScriptedServer proxy;
    QVERIFY(proxy.start());
    proxy.setResponder([](const QByteArray &request) {
        if (Response::FieldValues(request, "Proxy-Authorization:").value(0) != Right)
            return ScriptedServer::whole("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                         "Proxy-Authenticate: Basic realm=\"tunnel\"\r\nContent-Length: 0\r\n\r\n");
        // Signed in; what goes through the tunnel is no part of this test.
        return ScriptedServer::whole("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    });
    MemoryPasswords passwords;
    const QString key = PasswordStore::KeyFor(Origin::Of(QStringLiteral("http://%1/").arg(proxy.hostName())), "tunnel");
    if (remembered)
        passwords.kept.insert(key, Credentials{QStringLiteral("alice"), QStringLiteral("s3cret")});
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://") + variable + proxy.hostName());
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(environment);
    Transfer transfer(files, clock, winsock);
    transfer.setPasswordStore(&passwords);
    QList<Transfer::SignInRequest> asked;
    connect(&transfer, &Transfer::signInNeeded, &transfer, [&](const Transfer::SignInRequest &request) {
        asked.append(request);
        QTimer::singleShot(1, &transfer, [&] {
            if (typed)
                transfer.signIn(Credentials{QStringLiteral("alice"), QStringLiteral("s3cret")}, false);
            else
                transfer.cancelSignIn();
        });
    });
    QSignalSpy failed(&transfer, &Transfer::failed);
    QTemporaryDir dir;
    QVERIFY(transfer.start(QStringLiteral("https://files.example/f.bin"), dir.filePath(QStringLiteral("f.bin")),
                           Transfer::Mode::New));
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Failed, 20000);

    QCOMPARE(asked.size(), dialogs);
    for (const Transfer::SignInRequest &request : asked) {
        QVERIFY(request.proxy);
        QCOMPARE(request.server, proxy.hostName());
        QCOMPARE(request.realm, QStringLiteral("tunnel"));
        QVERIFY(request.unencrypted);
    }
    const QString reason = failed.first().first().value<Transfer::Failure>().reason;
    const bool signedIn = typed || remembered;
    QCOMPARE(proxy.requests.size(), signedIn ? 2 : 1);
    QVERIFY(proxy.requests[0].startsWith("CONNECT files.example:443 HTTP/1.1\r\n"));
    QCOMPARE(Response::FieldValues(proxy.requests[0], "Proxy-Authorization:").isEmpty(), variable.isEmpty());
    if (signedIn) {
        QCOMPARE(Response::FieldValues(proxy.requests[1], "Proxy-Authorization:").value(0), Right);
        QVERIFY2(reason.contains(QStringLiteral("403")), qPrintable(reason));
    } else {
        QCOMPARE(reason, QStringLiteral("Sign-in was cancelled."));
    }
}

QTEST_GUILESS_MAIN(TestProxySignIn)
#include "tst_proxysignin.moc"

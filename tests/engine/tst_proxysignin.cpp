// A proxy that asks for a password (407) for a tunnel's CONNECT: the proxy variable's credentials
// first, then the password store under the proxy's origin, then the user, for the proxy; the
// next CONNECT carries the answer, to the proxy alone.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/ScriptedServer.h"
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
    void tunnel_data();
    void tunnel();
};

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

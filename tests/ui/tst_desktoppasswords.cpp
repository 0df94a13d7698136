// The remembered password through a real Secret Service: gnome-keyring-daemon started here,
// unlocked, on this test's own session bus, its keyring in a folder of the test's own.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/MissingPeer.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "platform/gui/DesktopPasswords.h"
#include "transfer/Response.h"
#include "transfer/Transfer.h"

// The two tests share one daemon, so what the first stores is still in the keyring during the
// second. They stay apart because their keys name different origins and realms.
class TestDesktopPasswords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keptAndFound();
    void rememberedForTheNextRun();

private:
    // Turns the callback of find() into a return value by running the event loop until it answers.
    // A timeout gives the user name "no answer", so that a comparison with nullopt fails instead
    // of passing as "nothing kept".
    std::optional<Credentials> lookUp(DesktopPasswords &passwords, const QString &key);

    // Declared before m_keyring and so destroyed after it: the folders outlast the process that
    // writes in them.
    QTemporaryDir m_home;
    QProcess m_keyring;
};

void TestDesktopPasswords::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty())
        SKIP_WITHOUT_PEER(QStringLiteral("gnome-keyring-daemon is not installed (Debian package gnome-keyring)"));
    // Null when there is no connection to a session bus, hence the check before the first use
    // further down.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QVERIFY2(bus, "no session bus: run under dbus-run-session");
    // Never the desktop's own keyring: the bus is the test's, and so are the folders.
    QVERIFY(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    // A copy for the daemon alone: the test process keeps its own variables here. Each variable
    // names a folder of the same name below m_home, open to the owner only, as the runtime
    // directory has to be.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString folder = m_home.filePath(QString::fromLatin1(variable));
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --foreground the daemon does not detach, so m_keyring remains the process that
    // cleanupTestCase() has to end.
    m_keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                             QStringLiteral("--components=secrets")});
    QVERIFY2(m_keyring.waitForStarted(), qPrintable(m_keyring.errorString()));
    // --unlock takes the new keyring's password from its input.
    m_keyring.write("test-password");
    // The end of input ends the password; with the channel left open the daemon would go on
    // reading.
    m_keyring.closeWriteChannel();
    // A started process is not yet a service: the name appears on the bus only once the daemon has
    // registered it, and available() is asked after that.
    QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")), 20000);
    QVERIFY(DesktopPasswords().available());
}

void TestDesktopPasswords::cleanupTestCase()
{
    // Nothing runs here when initTestCase() skipped or could not start the daemon.
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000))
            m_keyring.kill();
        // Collects the process after kill(); if it had already finished, this returns at once.
        m_keyring.waitForFinished(5000);
    }
}

std::optional<Credentials> TestDesktopPasswords::lookUp(DesktopPasswords &passwords, const QString &key)
{
    // The outer optional says whether an answer came, the inner one what it was: "nothing kept" is
    // an outer value holding an empty inner one.
    std::optional<std::optional<Credentials>> answer;
    passwords.find(key, [&](const std::optional<Credentials> &found) { answer = found; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
        return Credentials{QStringLiteral("no answer"), {}};
    return *answer;
}

// Kept under its key alone, found by another instance (another run), UTF-8 and colons intact.
void TestDesktopPasswords::keptAndFound()
{
    const QString key = PasswordStore::KeyFor(Origin::Of(QStringLiteral("https://nas.example:8443/")), "Staff files");
    const Credentials kept{QStringLiteral("jürgen"), QStringLiteral("pä:ss wört")};
    {
        // The block ends the storing instance, so the lookups go through one that was never given
        // the password.
        DesktopPasswords passwords;
        passwords.store(key, kept);
    }
    DesktopPasswords later;
    // The store reports no result to wait for, so the whole lookup is repeated until the entry is
    // there.
    QTRY_VERIFY_WITH_TIMEOUT(lookUp(later, key) == std::optional<Credentials>(kept), 20000);
    // Another port, scheme or realm is another key.
    for (const QString &url : {QStringLiteral("https://nas.example/"), QStringLiteral("http://nas.example:8443/")})
        QCOMPARE(lookUp(later, PasswordStore::KeyFor(Origin::Of(url), "Staff files")), std::nullopt);
    QCOMPARE(lookUp(later, PasswordStore::KeyFor(Origin::Of(QStringLiteral("https://nas.example:8443/")), "Other")),
             std::nullopt);
}

// A password the user asked to remember signs the next run in without asking.
void TestDesktopPasswords::rememberedForTheNextRun()
{
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = TestFiles::pattern(2000, 8);
    const QByteArray right = "Basic " + QByteArray("ann:s3cret").toBase64();
    // Without an Authorization field value(0) is empty and differs as well, so a first request
    // without credentials gets the 401. Its realm "files" is the one the key below is made with.
    server.setResponder([&](const QByteArray &request) {
        if (Response::FieldValues(request, "Authorization:").value(0) != right)
            return ScriptedServer::whole("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"files\"\r\n"
                                         "Content-Length: 0\r\n\r\n");
        return ScriptedServer::whole(ScriptedServer::response200(body));
    });
    QTemporaryDir dir;
    qputenv("HOME", m_home.filePath(QStringLiteral("HOME")).toLocal8Bit());
    // Each pass builds its objects anew, as a new run of the program would: only the keyring
    // carries the password from the first pass to the second.
    for (int run = 0; run < 2; ++run) {
        DesktopPasswords passwords;
        FileService files;
        Clock clock;
        Winsock winsock;
        // Declared last of these, so it is destroyed before the services and the password store it
        // was handed.
        Transfer transfer(files, clock, winsock);
        transfer.setPasswordStore(&passwords);
        int asked = 0;
        connect(&transfer, &Transfer::signInNeeded, &transfer, [&](const Transfer::SignInRequest &request) {
            ++asked;
            QVERIFY(request.canRemember);
            // Signs in after the signal has returned, not from within it; the timer is dropped if
            // the transfer goes first.
            QTimer::singleShot(1, &transfer, [&] {
                transfer.signIn(Credentials{QStringLiteral("ann"), QStringLiteral("s3cret")}, true);
            });
        });
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(run));
        QVERIFY(transfer.start(server.url(QStringLiteral("/f.bin")), path, Transfer::Mode::New));
        // Failed ends the wait too, so that a failure shows at once in the comparison below and
        // not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                     || transfer.state() == Transfer::State::Failed, 20000);
        QCOMPARE(transfer.state(), Transfer::State::Completed);
        QCOMPARE(TestFiles::readFile(path), body);
        QCOMPARE(asked, run == 0 ? 1 : 0);
        // The write reaches the keyring before the next run asks for it.
        if (run == 0) {
            const QString key = PasswordStore::KeyFor(Origin::Of(server.url(QStringLiteral("/"))), "files");
            QTRY_VERIFY_WITH_TIMEOUT(lookUp(passwords, key).has_value(), 20000);
        }
    }
}

QTEST_MAIN(TestDesktopPasswords)
#include "tst_desktoppasswords.moc"

/*
 * Runs whole downloads against scripted local servers and checks when a sign-in is sent, to whom,
 * and when the user is asked. Each server's responder records the Authorization header of a
 * request and picks the answer from it: a 401 challenge, a redirect or the body. Transfer takes
 * credentials from the URL, the password store or .netrc, or emits signInNeeded, which the tests
 * answer from a timer with signIn or cancelSignIn. Afterwards the recorded requests, the dialogs,
 * the final state and the stored file are compared. HOME and the certificates are set up once,
 * before the first test, and .netrc is cleared before each row.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Response.h"
#include "transfer/Transfer.h"

namespace {

// Used both in the challenge and in the password store's key, so a remembered password is found
// only while the two agree.
const QByteArray Realm = "files";
const Credentials Right{QStringLiteral("ann"), QStringLiteral("s3cret")};
// The full header value for the right sign-in. The responders compare it byte for byte, so any
// other user, password or scheme counts as not signed in.
const QByteArray RightBasic = "Basic " + QByteArray("ann:s3cret").toBase64();

// A password store in memory that answers a moment later, as the desktop's does.
class MemoryPasswords : public PasswordStore
{
public:
    bool available() const override { return true; }
    void find(const QString &key, Found found) override
    {
        ++lookups;
        // key and found are captured by copy because the references may be gone when the timer
        // fires. The timer has no context object, so the store must outlive any pending lookup.
        QTimer::singleShot(1, [this, key, found] {
            found(kept.contains(key) ? std::optional<Credentials>(kept.value(key)) : std::nullopt);
        });
    }
    void store(const QString &key, const Credentials &credentials) override { kept.insert(key, credentials); }

    // Public so that a test can put a password in beforehand and look at what is left afterwards.
    QHash<QString, Credentials> kept;
    int lookups = 0;
};

// What one request was: its host, its path, and the Authorization it carried.
struct Asked
{
    QByteArray host;
    QByteArray path;
    QByteArray authorization;
};

Asked read(const QByteArray &request)
{
    const QByteArray line = request.left(request.indexOf("\r\n"));
    const QUrl target(QString::fromLatin1(line.split(' ').value(1)));
    return {Response::FieldValues(request, "Host:").value(0), target.path().toLatin1(),
            Response::FieldValues(request, "Authorization:").value(0)};
}

// fields must be complete header lines, each ending in CRLF, because Content-Length follows
// directly after them.
QByteArray challenge(const QByteArray &fields)
{
    const QByteArray body = "<p>sign in</p>";
    return "HTTP/1.1 401 Unauthorized\r\n" + fields + "Content-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

}

enum class Source { Url, Remembered, Netrc, Dialog };
// Only SameOrigin and ProxiedSameOrigin may carry the sign-in along; each of the others changes
// the scheme, the host or the port.
enum class Hop { SameOrigin, OtherPort, OtherHost, ToHttps, ProxiedSameOrigin, ProxiedOtherHost, ProxiedOtherPort };
// Lets the enums travel through QVariant-like test columns, which addColumn and QFETCH rely on.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Hop)

class TestSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before every data row, not just once for each test function.
    void init();
    void redirectLeaks_data();
    void redirectLeaks();
    void askingTheUser_data();
    void askingTheUser();
    void digestReusedFromMemory();

private:
    // Both folders live as long as the test object, so the certificates are made once and shared
    // by the rows.
    QTemporaryDir m_certificates;
    QTemporaryDir m_home;
};

void TestSignIn::initTestCase()
{
    QString why;
    QVERIFY2(TlsSite::makeCertificates(m_certificates.path(), &why), qPrintable(why));
    // Points the lookup of .netrc at a temporary home, so the file of whoever runs the tests is
    // neither read nor overwritten.
    qputenv("HOME", m_home.path().toLocal8Bit());
}

void TestSignIn::init()
{
    // A .netrc left by an earlier row would answer the challenge in a dialog row, and no dialog
    // would appear. With no file there, remove merely returns false.
    QFile::remove(m_home.filePath(QStringLiteral(".netrc")));
}

void TestSignIn::redirectLeaks_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<Hop>("hop");
    const QList<std::pair<const char *, Source>> sources{{"URL", Source::Url}, {"remembered", Source::Remembered},
                                                         {".netrc", Source::Netrc}, {"dialog", Source::Dialog}};
    const QList<std::pair<const char *, Hop>> hops{
        {"same origin", Hop::SameOrigin}, {"another port", Hop::OtherPort}, {"another host", Hop::OtherHost},
        {"http to https", Hop::ToHttps}, {"through a proxy, same origin", Hop::ProxiedSameOrigin},
        {"through a proxy, another host", Hop::ProxiedOtherHost},
        {"through a proxy, another port", Hop::ProxiedOtherPort}};
    // Crosses 4 sources with 7 hops into 28 rows, named for instance "dialog, another port".
    for (const auto &[sourceName, source] : sources)
        for (const auto &[hopName, hop] : hops)
            QTest::addRow("%s, %s", sourceName, hopName) << source << hop;
}

// The server asks at /a; the credentials go to it only after it asked, and with the redirect
// only where it stays on the same scheme, host and port. Every other place receives none.
void TestSignIn::redirectLeaks()
{
    QFETCH(Source, source);
    QFETCH(Hop, hop);
    ScriptedServer one, two, tls, proxy;
    QVERIFY(one.start() && two.start() && tls.start() && proxy.start());
    QVERIFY(tls.useTls(m_certificates.filePath(QStringLiteral("valid.pem")),
                       m_certificates.filePath(QStringLiteral("valid.key"))));
    const bool proxied = hop == Hop::ProxiedSameOrigin || hop == Hop::ProxiedOtherHost || hop == Hop::ProxiedOtherPort;
    // The proxied names need not resolve, because the request goes to the proxy and the name
    // travels in it. The value has no port, as the Host header omits port 80 for http.
    const QByteArray origin = proxied ? "files.example" : one.hostName().toLatin1();
    const QByteArray oneHost = one.hostName().toLatin1();
    QByteArray next;
    switch (hop) {
    case Hop::SameOrigin: next = "/b"; break;
    case Hop::OtherPort: next = "http://" + two.hostName().toLatin1() + "/b"; break;
    // Reaches the very same server and port under the name localhost, so the host name is all that
    // differs from the origin.
    case Hop::OtherHost: next = "http://localhost:" + QByteArray::number(one.serverPort()) + "/b"; break;
    case Hop::ToHttps: next = tls.url(QStringLiteral("/b")).toLatin1(); break;
    case Hop::ProxiedSameOrigin: next = "http://files.example/b"; break;
    case Hop::ProxiedOtherHost: next = "http://mirror.example/b"; break;
    case Hop::ProxiedOtherPort: next = "http://files.example:8080/b"; break;
    }
    const QByteArray body = TestFiles::pattern(5000, 3);
    QList<Asked> asked;
    // One responder serves all four servers and tells places apart by the Host header. For a
    // same-origin hop the course is /a without a header: 401, /a with it: 302, /b with it: 200.
    const auto site = [&](const QByteArray &request) {
        const Asked a = read(request);
        asked.append(a);
        // Any other place answers 200 whatever it was sent. A leaked sign-in therefore does not
        // break the download; it shows up in the asked list.
        if (a.host != origin)
            return ScriptedServer::whole(ScriptedServer::response200(body));
        // This covers /b as well, so dropping the sign-in on a same-origin redirect would bring
        // another 401 and a fourth request.
        if (a.authorization != RightBasic)
            return ScriptedServer::whole(challenge("WWW-Authenticate: Basic realm=\"" + Realm + "\"\r\n"));
        if (a.path == "/a")
            return ScriptedServer::whole("HTTP/1.1 302 Found\r\nLocation: " + next + "\r\nContent-Length: 0\r\n\r\n");
        return ScriptedServer::whole(ScriptedServer::response200(body));
    };
    for (ScriptedServer *s : {&one, &two, &tls, &proxy})
        s->setResponder(site);

    // Carries the trust in the test certificates, which the hop to https needs to complete. The
    // proxy is added to this copy and not to the process's own environment, so other rows stay
    // unproxied.
    QProcessEnvironment environment = TlsSite::trusting(m_certificates.path());
    if (proxied)
        environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://") + proxy.hostName());
    MemoryPasswords passwords;
    const QString url = QStringLiteral("http://%1/a").arg(QString::fromLatin1(origin));
    // Only the URL source changes this. url itself stays free of credentials and serves for the
    // store's key and the .netrc host.
    QString startUrl = url;
    switch (source) {
    case Source::Url:
        startUrl = QStringLiteral("http://ann:s3cret@%1/a").arg(QString::fromLatin1(origin));
        break;
    case Source::Remembered:
        passwords.kept.insert(PasswordStore::KeyFor(Origin::Of(url), Realm), Right);
        break;
    // The entry names the host without its port. It thus matches the host of the other-port hop
    // too, which must still receive nothing.
    case Source::Netrc:
        // Also a default, which must not reach the other host either.
        TestFiles::writeFile(m_home.filePath(QStringLiteral(".netrc")),
                             "machine " + QUrl(url).host().toLatin1() + " login ann password s3cret\n");
        break;
    // Nothing is prepared, so the sign-in can come only through signInNeeded.
    case Source::Dialog:
        break;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    // These three are declared before the transfer that uses them, so they are destroyed after it.
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(environment);
    Transfer transfer(files, clock, winsock);
    transfer.setPasswordStore(&passwords);
    QList<Transfer::SignInRequest> dialogs;
    connect(&transfer, &Transfer::signInNeeded, &transfer, [&](const Transfer::SignInRequest &request) {
        dialogs.append(request);
        // As a window would answer: after the signal, not inside it.
        QTimer::singleShot(1, &transfer, [&] {
            // Only the first dialog of a dialog row gets the password. Any further or unexpected
            // one is cancelled, which ends the transfer at once instead of leaving it to run into
            // the timeout.
            if (source == Source::Dialog && dialogs.size() == 1)
                transfer.signIn(Right, false);
            else
                transfer.cancelSignIn();
        });
    });
    QVERIFY(transfer.start(startUrl, path, Transfer::Mode::New));
    // Waits for either end state, so a failed download is reported by the next check without
    // sitting out the 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 20000);

    QCOMPARE(transfer.state(), Transfer::State::Completed);
    QCOMPARE(TestFiles::readFile(path), body);
    QCOMPARE(dialogs.size(), source == Source::Dialog ? 1 : 0);
    if (source == Source::Dialog) {
        QCOMPARE(dialogs.first().server, QString::fromLatin1(origin));
        QCOMPARE(dialogs.first().realm, QString::fromLatin1(Realm));
        // The origin is plain http in every row, and no sign-in had been tried before the dialog,
        // so the dialog must warn of the first and not claim a refusal.
        QVERIFY(dialogs.first().unencrypted);
        QVERIFY(!dialogs.first().refused);
    }
    // The exact count rules out repeated attempts, and it guards the indexing below, since a
    // mismatch leaves the function here.
    QCOMPARE(asked.size(), 3);
    // Nothing before the server asked, then the answer to its challenge.
    QCOMPARE(asked[0].path, QByteArray("/a"));
    QCOMPARE(asked[0].authorization, QByteArray());
    QCOMPARE(asked[1].path, QByteArray("/a"));
    QCOMPARE(asked[1].authorization, RightBasic);
    QCOMPARE(asked[2].path, QByteArray("/b"));
    // The hop from http to https counts as another origin, so it expects an empty header like the
    // other foreign hops.
    const bool sameOrigin = hop == Hop::SameOrigin || hop == Hop::ProxiedSameOrigin;
    QCOMPARE(asked[2].authorization, sameOrigin ? RightBasic : QByteArray());
    QVERIFY(asked[2].host == origin || !sameOrigin);
    Q_UNUSED(oneHost);
}

void TestSignIn::askingTheUser_data()
{
    QTest::addColumn<QByteArray>("challenges");  // WWW-Authenticate lines
    QTest::addColumn<QString>("url");            // {} for the server
    QTest::addColumn<bool>("remembered");        // the store holds a wrong password for it
    QTest::addColumn<QByteArray>("netrc");
    QTest::addColumn<QList<Credentials>>("typed");  // the user's answers; past them: Cancel
    // Its length is also the number of dialogs expected; an empty list means that the user must
    // not be asked at all.
    QTest::addColumn<QList<bool>>("refusedShown");  // each dialog says the last sign-in was refused
    QTest::addColumn<QString>("failure");          // empty: completed
    QTest::addColumn<bool>("kept");                // the right password is in the store after

    const QByteArray basic = "WWW-Authenticate: Basic realm=\"files\"\r\n";
    const Credentials wrong{QStringLiteral("ann"), QStringLiteral("guess")};
    QTest::newRow("typed wrong, asked again saying so, then right")
        << basic << "http://{}/a" << false << QByteArray() << QList<Credentials>{wrong, Right}
        << QList<bool>{false, true} << QString() << false;
    QTest::newRow("cancelled") << basic << "http://{}/a" << false << QByteArray() << QList<Credentials>{}
                               << QList<bool>{false} << "Sign-in was cancelled" << false;
    // The URL, the store and .netrc each hold a different wrong password. The dialog that follows
    // must still not speak of a refusal, as the user has typed nothing yet.
    QTest::newRow("wrong in the URL, wrong remembered, wrong in .netrc, then the user")
        << basic << "http://ann:guess@{}/a" << true
        << QByteArray("machine 127.0.0.1 login ann password nope") << QList<Credentials>{Right}
        << QList<bool>{false} << QString() << false;
    // A user name without a password is not enough to sign in, but it must appear in the dialog.
    // This is the row whose typed password has to end up in the store.
    QTest::newRow("the URL's user offered, the right password typed and remembered")
        << basic << "http://ann@{}/a" << false << QByteArray() << QList<Credentials>{Right}
        << QList<bool>{false} << QString() << true;
    // Neither scheme can be used, so no dialog is shown and the failure names the first one
    // offered.
    QTest::newRow("an unknown scheme is named")
        << QByteArray("WWW-Authenticate: Negotiate\r\nWWW-Authenticate: NTLM\r\n") << "http://{}/a" << false
        << QByteArray() << QList<Credentials>{} << QList<bool>{} << "\"Negotiate\", which is not supported" << false;
    // The realm's closing quote is left out, which makes the header unreadable; the transfer fails
    // without asking.
    QTest::newRow("a challenge that cannot be read")
        << QByteArray("WWW-Authenticate: Basic realm=\"files\r\n") << "http://{}/a" << false << QByteArray()
        << QList<Credentials>{} << QList<bool>{} << "its challenge cannot be read" << false;
}

void TestSignIn::askingTheUser()
{
    QFETCH(QByteArray, challenges);
    QFETCH(QString, url);
    QFETCH(bool, remembered);
    QFETCH(QByteArray, netrc);
    QFETCH(QList<Credentials>, typed);
    QFETCH(QList<bool>, refusedShown);
    QFETCH(QString, failure);
    QFETCH(bool, kept);

    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = TestFiles::pattern(3000, 4);
    int asked = 0;
    // Repeats the row's challenge for everything but the right Basic header, so each wrong source
    // costs one more round.
    server.setResponder([&](const QByteArray &request) {
        ++asked;
        if (read(request).authorization != RightBasic)
            return ScriptedServer::whole(challenge(challenges));
        return ScriptedServer::whole(ScriptedServer::response200(body));
    });
    // The key is built from the origin and the realm, so the path given here does not narrow it.
    const QString key = PasswordStore::KeyFor(Origin::Of(server.url(QStringLiteral("/a"))), Realm);
    MemoryPasswords passwords;
    if (remembered)
        passwords.kept.insert(key, Credentials{QStringLiteral("ann"), QStringLiteral("old")});
    if (!netrc.isEmpty())
        TestFiles::writeFile(m_home.filePath(QStringLiteral(".netrc")), netrc);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    transfer.setPasswordStore(&passwords);
    QList<Transfer::SignInRequest> dialogs;
    connect(&transfer, &Transfer::signInNeeded, &transfer, [&](const Transfer::SignInRequest &request) {
        dialogs.append(request);
        QTimer::singleShot(1, &transfer, [&] {
            // The count is read when the timer fires: dialog 1 takes typed[0], dialog 2 takes
            // typed[1], and once the answers run out the sign-in is cancelled. kept serves twice,
            // as the request to remember and as the result expected at the end.
            if (dialogs.size() <= typed.size())
                QVERIFY(transfer.signIn(typed[dialogs.size() - 1], kept));
            else
                QVERIFY(transfer.cancelSignIn());
        });
    });
    // Attached before start, so that an early failure is recorded as well.
    QSignalSpy failed(&transfer, &Transfer::failed);
    // replace changes url itself, so the check for "ann@" further down sees the final address.
    // That text is absent from "ann:guess@", which leaves only the row without a password to
    // match.
    QVERIFY(transfer.start(url.replace(QLatin1String("{}"), server.hostName()), path, Transfer::Mode::New));
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 20000);

    QList<bool> refused;
    for (const auto &d : dialogs) {
        refused.append(d.refused);
        QVERIFY(d.canRemember);
        QCOMPARE(d.realm, QStringLiteral("files"));
    }
    // Comparing whole lists checks the number of dialogs, their order and their refusal flags in
    // one step.
    QCOMPARE(refused, refusedShown);
    if (url.contains(QLatin1String("ann@")) && !dialogs.isEmpty())
        QCOMPARE(dialogs.first().user, QStringLiteral("ann"));
    if (failure.isEmpty()) {
        QCOMPARE(transfer.state(), Transfer::State::Completed);
        QCOMPARE(TestFiles::readFile(path), body);
    } else {
        QCOMPARE(transfer.state(), Transfer::State::Failed);
        QCOMPARE(failed.size(), 1);
        const auto f = failed.first().first().value<Transfer::Failure>();
        QVERIFY2(f.reason.contains(failure), qPrintable(f.reason));
        QVERIFY(!QFile::exists(path));
    }
    // For an absent key value() returns empty Credentials, which differ from Right. A wrong
    // password still in the store likewise counts as not kept.
    QCOMPARE(passwords.kept.value(key) == Right, kept);
}

// A Digest sign-in goes on from memory: the continuation after a pause sends the next nonce
// count unasked, and a stale nonce is answered again without the user.
void TestSignIn::digestReusedFromMemory()
{
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = TestFiles::pattern(40000, 6);
    QList<QByteArray> authorizations;
    int staleSent = 0;
    // Four requests are expected: no header gets nonce n1, the answer with n1 is called stale and
    // gets n2, the answer with n2 gets the file, and the continuation with n2 gets the rest.
    server.setResponder([&](const QByteArray &request) {
        const QByteArray authorization = read(request).authorization;
        authorizations.append(authorization);
        const QByteArray nonce = authorization.contains("nonce=\"n2\"") ? "n2" : "n1";
        // n1 is turned down just once, through staleSent. A request without a header is always
        // challenged, so a continuation that forgot its sign-in would add a fifth request.
        if (authorization.isEmpty() || (nonce == "n1" && staleSent == 0)) {
            const bool stale = !authorization.isEmpty();
            staleSent += stale;
            return ScriptedServer::whole(challenge("WWW-Authenticate: Digest realm=\"files\", qop=\"auth\", "
                                                   "algorithm=SHA-256, nonce=\"" + QByteArray(stale ? "n2" : "n1")
                                                   + "\"" + (stale ? ", stale=true" : "") + "\r\n"));
        }
        const qsizetype range = request.indexOf("Range: bytes=");
        if (range >= 0) {
            // "Range: bytes=" is 13 characters long, so the number starts there and runs to the
            // dash: "Range: bytes=20000-" gives 20000. The reply would then read "bytes
            // 20000-39999/40000" with a length of 20000.
            const qint64 from = request.mid(range + 13, request.indexOf('-', range) - range - 13).toLongLong();
            return ScriptedServer::whole("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from)
                                         + "-" + QByteArray::number(body.size() - 1) + "/"
                                         + QByteArray::number(body.size()) + "\r\nContent-Length: "
                                         + QByteArray::number(body.size() - from) + "\r\n\r\n" + body.mid(from));
        }
        // Half the file, then a pause long enough for the test to pause the download.
        const QByteArray whole = ScriptedServer::response200(body);
        return ScriptedServer::Reply{{{whole.left(whole.size() / 2)}, {whole.mid(whole.size() / 2), 3000}}};
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    // The credentials come from the URL, so this spy must stay empty to the end, stale nonce
    // included.
    QSignalSpy asked(&transfer, &Transfer::signInNeeded);
    QVERIFY(transfer.start(QStringLiteral("http://ann:s3cret@%1/f").arg(server.hostName()), path, Transfer::Mode::New));
    // Pausing before anything is stored would leave nothing to continue from. The pause must also
    // fall within the delay before the second half, or the download could finish first.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.stored() > 0, 10000);
    QVERIFY(transfer.pause());
    QVERIFY(transfer.continueDownload());
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Completed, 10000);
    QCOMPARE(TestFiles::readFile(path), body);
    QCOMPARE(asked.size(), 0);

    QCOMPARE(authorizations.size(), 4);
    QCOMPARE(authorizations[0], QByteArray());
    // The count belongs to a nonce: it is 1 for n1, starts again at 1 for n2, and reaches 2 when
    // the continuation uses n2 a second time.
    QVERIFY(authorizations[1].contains("nonce=\"n1\"") && authorizations[1].contains("nc=00000001"));
    QVERIFY(authorizations[2].contains("nonce=\"n2\"") && authorizations[2].contains("nc=00000001"));
    QVERIFY(authorizations[3].contains("nonce=\"n2\"") && authorizations[3].contains("nc=00000002"));
    QVERIFY(authorizations[3].contains("algorithm=SHA-256"));
}

// The timers, the signals and the local servers all depend on the event loop of the
// QCoreApplication created here, which needs no display.
QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_signin.moc"

// Downloads through a relay that cuts, resets, stalls, refuses and answers 503: each ends with
// the file byte for byte, each continuation asked for from the bytes stored with the kept
// validator, and the waits between them on the manual clock.

#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/FaultRelay.h"
#include "common/ManualClock.h"
#include "common/ScriptedServer.h"
#include "common/MissingPeer.h"
#include "common/SquidProxy.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

using Fault = FaultRelay::Fault;
using State = Transfer::State;
// The faults column holds a list of these, and QtTest stores it in a QVariant.
Q_DECLARE_METATYPE(FaultRelay::Fault)

namespace {

// Both validators are sent, but the continuations are expected to carry the ETag in If-Range, so
// the date must not appear there.
const QByteArray validators = "ETag: \"v1\"\r\nLast-Modified: Tue, 22 Dec 2026 06:00:00 GMT\r\n";
const QByteArray content = TestFiles::pattern(300000, 3);
// Differs from the first content in bytes and in length, so neither a mixture of both versions nor
// a stale tail could pass for it.
const QByteArray newContent = TestFiles::pattern(200000, 4);
// Milliseconds of real time for the loopback traffic. The waits between attempts pass on the
// manual clock and do not count against it.
constexpr int Timeout = 10000;

// "GET /f.bin", then " from N" and " if \"v1\"" for its Range and If-Range.
QString describe(const QByteArray &request)
{
    // The leading line break ties the match to the start of a header line. A range with an end,
    // such as bytes=5-9, does not match and would show up as a request without "from".
    static const QRegularExpression range(QStringLiteral("\r\nRange: bytes=(\\d+)-\r\n"));
    static const QRegularExpression ifRange(QStringLiteral("\r\nIf-Range: ([^\r]*)\r\n"));
    const QString text = QString::fromLatin1(request);
    QString said = text.section(QLatin1Char(' '), 0, 1);
    if (const auto m = range.match(text); m.hasMatch())
        said += QStringLiteral(" from ") + m.captured(1);
    if (const auto m = ifRange.match(text); m.hasMatch())
        said += QStringLiteral(" if ") + m.captured(1);
    return said;
}

// One letter for each state entered, so that a whole run can be compared as a string: CRWCRD is
// one interruption and one successful continuation. Completed is D because C is taken by
// Connecting.
QChar letter(State state)
{
    switch (state) {
    case State::Idle: return QLatin1Char('I');
    case State::Connecting: return QLatin1Char('C');
    case State::Receiving: return QLatin1Char('R');
    case State::Waiting: return QLatin1Char('W');
    case State::Paused: return QLatin1Char('P');
    case State::Completed: return QLatin1Char('D');
    case State::Failed: return QLatin1Char('F');
    }
    return QLatin1Char('?');
}

}

class TestSelfHealing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void heals_data();
    void heals();

private:
    // Kept as a member so that the certificates made once in initTestCase last for all rows.
    QTemporaryDir m_certificates;
};

// QtTest skips the remaining test functions when this one fails, so a machine that cannot make
// certificates reports that single reason.
void TestSelfHealing::initTestCase()
{
    QString why;
    QVERIFY2(TlsSite::makeCertificates(m_certificates.path(), &why), qPrintable(why));
}

void TestSelfHealing::heals_data()
{
    QTest::addColumn<QList<Fault>>("faults");    // for the relay's connections in turn
    QTest::addColumn<QString>("scenario");       // "", "tls", "redirect", "away", "changed", "squid", "no ranges"
    QTest::addColumn<QStringList>("requests");   // what the server saw; "from ?" any offset
    QTest::addColumn<QList<double>>("waits");    // each within 20 %; negative: exactly
    QTest::addColumn<QString>("states");       // C Connecting, R Receiving, W Waiting, D Completed, F Failed
    QTest::addColumn<QByteArray>("file");        // empty: the part stored before the end

    const QString first = QStringLiteral("GET /f.bin");
    auto from = [](qint64 offset) { return QStringLiteral("GET /f.bin from %1 if \"v1\"").arg(offset); };
    auto row = [](const char *name, const QList<Fault> &faults, const QString &scenario,
                  const QStringList &requests, const QList<double> &waits, const char *states, const QByteArray &file) {
        QTest::newRow(name) << faults << scenario << requests << waits << QString::fromLatin1(states) << file;
    };
    row("cut at the header's end", {Fault::cut(0, true)}, "", {first, from(0)}, {1}, "CRWCRD", content);
    row("cut mid-body", {Fault::cut(100000, true)}, "", {first, from(100000)}, {1}, "CRWCRD", content);
    row("reset mid-body", {Fault::reset(100000, true)}, "", {first, "GET /f.bin from ? if \"v1\""}, {1},
        "CRWCRD", content);
    row("one byte short", {Fault::cut(content.size() - 1, true)}, "", {first, from(content.size() - 1)}, {1},
        "CRWCRD", content);
    row("cut twice", {Fault::cut(1000, true), Fault::cut(2000, true)}, "", {first, from(1000), from(3000)},
        {1, 2}, "CRWCRWCRD", content);
    row("stall mid-body", {Fault::stall(50000, true)}, "", {first, from(50000)}, {1}, "CRWCRD", content);
    row("stall before the header of a continuation", {Fault::cut(5000, true), Fault::stall(0)}, "",
        {first, from(5000), from(5000)}, {1, 2}, "CRWCWCRD", content);
    // Refused at 1, 3 and 7 s (give or take a fifth), back before the attempt at 15 s.
    row("server away 10 s and back", {Fault::cut(70000, true)}, "away", {first, from(70000)},
        {1, 2, 4, 8}, "CRWCWCWCWCRD", content);
    // The relay's own answers are what the program saw; the server saw the rest.
    row("503 with Retry-After in seconds", {Fault::cut(1000, true), Fault::busy("7")}, "",
        {first, from(1000)}, {1, -7}, "CRWCWCRD", content);
    row("503 with Retry-After as a date", {Fault::cut(1000, true),
        Fault::busy("Fri, 25 Dec 2026 08:00:20 GMT", "Fri, 25 Dec 2026 08:00:00 GMT")}, "",
        {first, from(1000)}, {1, -20}, "CRWCWCRD", content);
    // A busy server that says when to come back is waited for also before anything arrived; the
    // next attempt asks for the file as the first did.
    row("503 with Retry-After on the first request", {Fault::busy("7")}, "", {first}, {-7}, "CWCRD", content);
    row("429 with Retry-After on the first request, twice",
        {Fault::reply("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 3\r\nContent-Length: 0\r\n\r\n"),
         Fault::busy("5")}, "", {first}, {-3, -5}, "CWCWCRD", content);
    // Without a time to come back at, a first request's refusal stands as ever.
    row("503 without Retry-After on the first request",
        {Fault::reply("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n")}, "", {}, {}, "CF", {});
    // Refusals stand: no more attempts, the part as it was.
    row("404 on the continuation", {Fault::cut(1000, true), Fault::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")},
        "", {first}, {1}, "CRWCF", {});
    row("416 on the continuation", {Fault::cut(1000, true),
        Fault::reply("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */999\r\nContent-Length: 0\r\n\r\n")},
        "", {first}, {1}, "CRWCF", {});
    row("changed on the server", {Fault::cut(1000, true)}, "changed", {first, from(1000)}, {1},
        "CRWCRD", newContent);
    // A server that answers every range with the whole file (mini_httpd does), of the version kept:
    // the download's own attempt starts the file over, the part kept until the answer is longer.
    row("a server that ignores ranges", {Fault::cut(100000, true)}, "no ranges", {first, from(100000)}, {1},
        "CRWCRD", content);
    row("a server that ignores ranges, cut short of the part", {Fault::cut(100000, true), Fault::cut(50000, true)},
        "no ranges", {first, from(100000), from(100000)}, {1, 2}, "CRWCRWCRD", content);
    row("a server that ignores ranges, cut past the part", {Fault::cut(100000, true), Fault::cut(200000, true)},
        "no ranges", {first, from(100000), from(200000)}, {1, 2}, "CRWCRWCRD", content);
    row("after redirects", {Fault{}, Fault::cut(1000, true)}, "redirect",
        {"GET /start", first, "GET /start from 1000 if \"v1\"", from(1000)}, {1}, "CRWCRD", content);
    // squid between the program and the relay passes the cut on, and the range asked again.
    row("through squid", {Fault::cut(100000, true)}, "squid", {first, from(100000)}, {1}, "CRWCRD", content);
    // Bytes, not meaning: the cut falls inside the encrypted answer.
    row("over TLS", {Fault::cut(60000)}, "tls", {first, "GET /f.bin from ? if \"v1\""}, {1},
        "CRWCRD", content);
}

void TestSelfHealing::heals()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(QString, scenario);
    QFETCH(QStringList, requests);
    QFETCH(QList<double>, waits);
    QFETCH(QString, states);
    QFETCH(QByteArray, file);

    ScriptedServer server;
    QVERIFY(server.start());
    if (scenario == QLatin1String("tls"))
        QVERIFY(server.useTls(m_certificates.filePath(QStringLiteral("valid.pem")),
                              m_certificates.filePath(QStringLiteral("valid.key"))));
    const auto original = ScriptedServer::versionResponder(content, validators);
    const auto changed = ScriptedServer::versionResponder(newContent, "ETag: \"v2\"\r\n");
    server.setResponder([&](const QByteArray &request) {
        const QString path = QUrl(QString::fromLatin1(request).section(QLatin1Char(' '), 1, 1)).path();
        if (path == QLatin1String("/start"))
            return ScriptedServer::whole("HTTP/1.1 302 Found\r\nLocation: /f.bin\r\nContent-Length: 0\r\n\r\n");
        if (scenario == QLatin1String("no ranges"))
            return ScriptedServer::whole("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + validators
                                         + "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content);
        return scenario == QLatin1String("changed") && server.requests.size() > 1 ? changed(request)
                                                                                 : original(request);
    });
    FaultRelay relay;
    QVERIFY(relay.start(QStringLiteral("127.0.0.1"), server.serverPort()));
    for (const Fault &f : faults)
        relay.addFault(f);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    SquidProxy squid;
    QProcessEnvironment environment = TlsSite::trusting(m_certificates.path());
    QString host = relay.hostName();
    if (scenario == QLatin1String("squid")) {
        if (!QFileInfo(SquidProxy::program()).isExecutable())
            SKIP_WITHOUT_PEER(QStringLiteral("squid is not installed at /usr/sbin/squid (Debian package squid)"));
        QString why;
        QVERIFY2(squid.start(dir.filePath(QStringLiteral("squid")), QStringLiteral("127.0.0.1 fetch.test\n"), &why),
                 qPrintable(why));
        environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(squid.port()));
        host = QStringLiteral("fetch.test:%1").arg(relay.port());
    }
    FileService files;
    ManualClock clock;
    clock.now = 1000;
    Winsock winsock;
    winsock.setEnvironment(environment);
    Transfer transfer(files, clock, winsock);
    QString said;
    connect(&transfer, &Transfer::stateChanged, this, [&](State state) { said += letter(state); });
    QList<double> waited;
    connect(&transfer, &Transfer::waiting, this, [&](const Transfer::Retry &r) { waited += r.due - clock.now; });
    QList<QByteArray> headers;
    connect(&transfer, &Transfer::headerReceived, this, [&](const QByteArray &text) { headers += text; });
    bool changeAsked = false;
    connect(&transfer, &Transfer::serverFileChanged, this, [&] { changeAsked = true; });
    const bool stalls = std::any_of(faults.begin(), faults.end(), [](const Fault &f) { return f.kind == Fault::Stall; });
    bool stalled = false;
    connect(&relay, &FaultRelay::faultInjected, this, [&](Fault::Kind kind) { stalled = stalled || kind == Fault::Stall; });

    const QString scheme = scenario == QLatin1String("tls") ? QStringLiteral("https://") : QStringLiteral("http://");
    const QString start = scenario == QLatin1String("redirect") ? QStringLiteral("/start") : QStringLiteral("/f.bin");
    QVERIFY(transfer.start(scheme + host + start, path, Transfer::Mode::New));
    double awaySince = -1;
    for (int step = 0; step < 100; ++step) {
        // Each step ends in a wait, the end, the question about a new version, or a stall to time out.
        QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == State::Waiting || transfer.state() == State::Completed
                                     || transfer.state() == State::Failed || changeAsked
                                     || (stalled && transfer.state() != State::Idle),
                                 Timeout);
        if (changeAsked) {
            changeAsked = false;
            QVERIFY(transfer.downloadNewVersion());
            continue;
        }
        if (transfer.state() == State::Completed || transfer.state() == State::Failed)
            break;
        if (std::exchange(stalled, false)) {
            // Once every byte before the silence is stored, 29 s change nothing; the 30th ends the attempt.
            const Fault stall = *std::find_if(faults.begin(), faults.end(), [](const Fault &f) { return f.kind == Fault::Stall; });
            const qint64 base = transfer.target().Resuming ? transfer.target().ResumeOffset : 0;
            QTRY_COMPARE_WITH_TIMEOUT(transfer.stored(), base + stall.after, Timeout);
            const qint64 stored = transfer.stored();
            clock.advance(29);
            QCOMPARE(transfer.state() == State::Waiting, false);
            clock.advance(1);
            QCOMPARE(transfer.state(), State::Waiting);
            QCOMPARE(transfer.stored(), stored);
            continue;
        }
        if (scenario == QLatin1String("away")) {
            if (awaySince < 0) {
                awaySince = clock.now;
                QVERIFY(relay.setRefusing(true));
            }
            if (clock.nextDue() - awaySince >= 10)
                QVERIFY(relay.setRefusing(false));
        }
        QVERIFY(clock.advanceToNext());
    }
    QCOMPARE(said, states);
    QVERIFY(!stalls || relay.faultsLeft() == 0);
    // What the header box shows of a connection is its own answer and the redirects it followed,
    // never the headers of the attempts before it.
    const qsizetype answersPerConnection = scenario == QLatin1String("redirect") ? 2 : 1;
    for (const QByteArray &text : std::as_const(headers))
        QCOMPARE(text.count("HTTP/1."), answersPerConnection);

    const QByteArray stored = TestFiles::readFile(path);
    if (file.isEmpty())
        QCOMPARE(stored, content.left(stored.size()));
    else
        QCOMPARE(stored, file);
    QStringList seen;
    for (const QByteArray &r : std::as_const(server.requests))
        seen += describe(r);
    QCOMPARE(seen.size(), requests.size());
    for (int i = 0; i < requests.size(); ++i) {
        if (requests[i].contains(QLatin1String("from ?"))) {
            static const QRegularExpression any(QStringLiteral("from \\d+"));
            QCOMPARE(QString(seen[i]).replace(any, QStringLiteral("from ?")), requests[i]);
        } else {
            QCOMPARE(seen[i], requests[i]);
        }
    }
    QCOMPARE(waited.size(), waits.size());
    for (int i = 0; i < waits.size(); ++i) {
        if (waits[i] < 0)
            QVERIFY2(qFuzzyCompare(waited[i], -waits[i]), qPrintable(QString::number(waited[i])));
        else
            QVERIFY2(waited[i] >= waits[i] * 0.8 - 1e-9 && waited[i] <= waits[i] * 1.2 + 1e-9,
                     qPrintable(QStringLiteral("wait %1: %2 s").arg(i).arg(waited[i])));
    }
}

QTEST_GUILESS_MAIN(TestSelfHealing)
#include "tst_selfhealing.moc"

/*
 * Checks a SOCKS5 client handshake without a socket: the test feeds it canned proxy answers and
 * collects the bytes it hands back to send. A table supplies the target, the answers and the
 * expected traffic and outcome, and one test body plays every row. That body begins with start(),
 * then passes answers to take() one at a time until a step reports an error or is done. The sent
 * bytes are compared in failing rows too, so a client that carries on after a bad answer is
 * caught.
 */
#include <QTest>

#include "platform/Socks5Handshake.h"

// A SOCKS5 proxy's opening, byte for byte as RFC 1928 and RFC 1929 spell it.
class TestSocks5Handshake : public QObject
{
    Q_OBJECT
private slots:
    void handshake_data();
    void handshake();
};

void TestSocks5Handshake::handshake_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("server");  // a name for the proxy to resolve, or an address resolved here
    QTest::addColumn<QByteArrayList>("answers");  // hex, each arriving as one read
    QTest::addColumn<QByteArray>("sent");  // hex, all the client sent
    QTest::addColumn<QString>("outcome");  // "done", or "error: words the message holds"

    auto row = [](const char *name, const QByteArray &user, const QString &server, const QByteArrayList &answers,
                  const QByteArray &sent, const QString &outcome) {
        QTest::newRow(name) << user << server << answers << sent << outcome;
    };
    // files.example, port 443: 0d "files.example" 01bb
    const QByteArray byName = "05010003" "0d" "66696c65732e6578616d706c65" "01bb";
    const QByteArray granted = "05000001" "7f000001" "1f90";
    row("name to the proxy", {}, "files.example", {"0500", granted}, "050100" + byName, "done");
    // The pieces must be accumulated across take() calls, with nothing sent until an answer is
    // whole.
    row("answers byte by byte", {}, "files.example",
        {"05", "00", "05", "00", "00", "01", "7f", "00", "00", "01", "1f", "90"}, "050100" + byName, "done");
    // The proxy may not answer a request it has not received, so the early bytes are an error and
    // no request goes out.
    row("greeting and answer in one read", {}, "files.example", {"0500" + granted}, "050100",
        "error: cannot be read");
    row("IPv4 address", {}, "192.0.2.7", {"0500", granted}, "050100" "05010001" "c0000207" "01bb", "done");
    row("IPv6 address", {}, "2001:db8::1", {"0500", granted},
        "050100" "05010004" "20010db8000000000000000000000001" "01bb", "done");
    // The bound name carries its own length: 03, "abc", then port 0x0050 = 80.
    row("bound address as a name", {}, "files.example", {"0500", "0500000303616263" "0050"},
        "050100" + byName, "done");
    // The sign-in is version 01, then length and text twice: 05 "alice", 07 "s3cret!".
    row("signed in", "alice", "files.example", {"0502", "0100", granted},
        "05020002" "0105616c6963650773336372657421" + byName, "done");
    row("password refused", "alice", "files.example", {"0502", "0101"}, "05020002" "0105616c6963650773336372657421",
        "error: did not accept all_proxy");
    row("sign-in asked, none given", {}, "files.example", {"0502"}, "050100", "error: asks all_proxy socks5h://user");
    row("nothing acceptable", {}, "files.example", {"05ff"}, "050100", "error: asks");
    // Method 00 was chosen from the two offered, so the request follows the greeting with no
    // sign-in between.
    row("no sign-in taken though offered", "alice", "files.example", {"0500", granted}, "05020002" + byName,
        "done");
    row("refused by the server", {}, "files.example", {"0500", "05050001000000000000"}, "050100" + byName,
        "error: files.example:443 refused");
    row("rules forbid", {}, "files.example", {"0500", "05020001000000000000"}, "050100" + byName,
        "error: rules");
    row("not SOCKS5", {}, "files.example", {"0400"}, "050100", "error: cannot be read");
    row("bytes past the answer", {}, "files.example", {"0500", granted + "48"}, "050100" + byName,
        "error: cannot be read");
    row("unknown address type", {}, "files.example", {"0500", "0500000900"}, "050100" + byName,
        "error: cannot be read");
    // A name's length must fit one byte, at most 255, so 256 fails in start() before anything is
    // sent.
    row("name too long", {}, QString(256, QLatin1Char('a')), {}, "", "error: longer");
}

void TestSocks5Handshake::handshake()
{
    QFETCH(QByteArray, user);
    QFETCH(QString, server);
    QFETCH(QByteArrayList, answers);
    QFETCH(QByteArray, sent);
    QFETCH(QString, outcome);

    ProxyRoute route = ProxyFromEnvironment::parse(QStringLiteral("all_proxy"), QStringLiteral("socks5h://p:1080"));
    route.socksUser = user;
    if (!user.isEmpty())
        route.socksPassword = "s3cret!";
    const QHostAddress address(server);
    // A server that does not parse as an address leaves it null and is passed as a name; otherwise
    // the name is empty.
    Socks5Handshake handshake(route, address.isNull() ? server : QString(), address, 443);
    Socks5Handshake::Step step = handshake.start();
    QByteArray wrote = step.send;
    for (const QByteArray &answer : answers) {
        if (!step.error.isEmpty() || step.done)
            break;
        step = handshake.take(QByteArray::fromHex(answer));
        wrote += step.send;
    }
    QCOMPARE(wrote.toHex(), sent);
    if (outcome == QLatin1String("done")) {
        QVERIFY2(step.done && step.error.isEmpty(), qPrintable(step.error));
        return;
    }
    QVERIFY(!step.done);
    // mid(7) drops "error: "; the remaining words are looked for separately, in any order.
    for (const QString &word : outcome.mid(7).split(QLatin1Char(' ')))
        QVERIFY2(step.error.contains(word), qPrintable(step.error));
    QVERIFY(!step.error.contains(QLatin1String("s3cret")));
}

QTEST_GUILESS_MAIN(TestSocks5Handshake)
#include "tst_socks5handshake.moc"

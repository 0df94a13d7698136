#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include "common/FaultRelay.h"
#include "common/ScriptedServer.h"

using Fault = FaultRelay::Fault;
Q_DECLARE_METATYPE(FaultRelay::Fault)

// The relay the fault tests stand on: each fault does what it says to a plain socket.
class TestFaultRelay : public QObject
{
    Q_OBJECT
private slots:
    void faults_data();
    void faults();
    void refusesWhileAway();
};

namespace {

const QByteArray body = QByteArray("0123456789").repeated(100);

}

void TestFaultRelay::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("open");  // the connection still stands (silent)

    const QByteArray whole = ScriptedServer::response200(body);
    const qsizetype header = whole.indexOf("\r\n\r\n") + 4;
    QTest::newRow("pass") << Fault{} << whole << false;
    QTest::newRow("cut after 10 bytes") << Fault::cut(10) << whole.left(10) << false;
    QTest::newRow("cut at the header's end") << Fault::cut(0, true) << whole.left(header) << false;
    QTest::newRow("cut one byte short") << Fault::cut(body.size() - 1, true) << whole.chopped(1)
                                        << false;
    QTest::newRow("reset mid-body") << Fault::reset(500, true) << whole.left(header + 500) << false;
    QTest::newRow("stall before the header") << Fault::stall(0) << QByteArray() << true;
    QTest::newRow("stall mid-body") << Fault::stall(300, true) << whole.left(header + 300) << true;
    QTest::newRow("busy") << Fault::busy("7") << Fault::busy("7").answer << false;
}

void TestFaultRelay::faults()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, received);
    QFETCH(bool, open);

    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::cut(ScriptedServer::response200(body), {3, 40, 700}, 5));
    FaultRelay relay;
    QVERIFY(relay.start(QStringLiteral("127.0.0.1"), server.serverPort()));
    relay.addFault(fault);
    QSignalSpy struck(&relay, &FaultRelay::faultInjected);

    QTcpSocket program;
    program.connectToHost(QHostAddress::LocalHost, relay.port());
    QVERIFY(program.waitForConnected(5000));
    program.write("GET /f HTTP/1.0\r\n\r\n");
    QByteArray got;
    connect(&program, &QTcpSocket::readyRead, this, [&] { got += program.readAll(); });
    if (open) {
        QTRY_COMPARE_WITH_TIMEOUT(struck.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(got, received, 5000);
        QCOMPARE(program.state(), QAbstractSocket::ConnectedState);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QAbstractSocket::UnconnectedState, 5000);
        got += program.readAll();
        // A reset may drop bytes the kernel held for the reader: never more than were sent.
        if (fault.kind == Fault::CutWithReset)
            QVERIFY(received.startsWith(got));
        else
            QCOMPARE(got, received);
        QCOMPARE(struck.size(), fault.kind == Fault::Pass ? 0 : 1);
    }
    QCOMPARE(relay.requests, QList<QByteArray>{"GET /f HTTP/1.0\r\n\r\n"});
    QCOMPARE(server.requests.size(), fault.kind == Fault::Answer ? 0 : 1);
    QCOMPARE(relay.faultsLeft(), 0);
}

void TestFaultRelay::refusesWhileAway()
{
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole(ScriptedServer::response200(body)));
    FaultRelay relay;
    QVERIFY(relay.start(QStringLiteral("127.0.0.1"), server.serverPort()));
    QVERIFY(relay.setRefusing(true));
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, relay.port());
    QVERIFY(!refused.waitForConnected(5000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    QVERIFY(relay.setRefusing(false));
    QTcpSocket back;
    back.connectToHost(QHostAddress::LocalHost, relay.port());
    QVERIFY(back.waitForConnected(5000));
    back.write("GET / HTTP/1.0\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(back.state(), QAbstractSocket::UnconnectedState, 5000);
    QVERIFY(back.readAll().endsWith(body));
    QCOMPARE(relay.connections, 1);
}

QTEST_GUILESS_MAIN(TestFaultRelay)
#include "tst_faultrelay.moc"

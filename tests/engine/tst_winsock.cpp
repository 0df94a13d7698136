#include <sys/socket.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestFiles.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "platform/Winsock.h"
#include "transfer/Request.h"
#include "transfer/Transfer.h"

// Winsock against a real loopback peer that the test drives step by step.
class TestWinsock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closeSocketAfterPeerClosed();
    void resetIsNoEnd_data();
    void resetIsNoEnd();
    void dataArrivesOnceInOrder_data();
    void dataArrivesOnceInOrder();
    void closedConnectionStaysSilent();
    void bodyMovesIntoTheFile_data();
    void bodyMovesIntoTheFile();
    void shortenedMoveHoldsTheRest_data();
    void shortenedMoveHoldsTheRest();
    void heldBytesRefuseTheMove();
    void refusedConnectionRaisesError();
    void hostPortSplit_data();
    void hostPortSplit();
    void portOfHostNameIsUsed();

private:
    QTcpSocket *acceptPeer();

    QTcpServer *m_server = nullptr;
};

// Runs before each test function and each data row, so no row meets connections left by another.
// listen() without a port takes a free one from the system; tests read it through serverPort().
void TestWinsock::init()
{
    m_server = new QTcpServer(this);
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
}

// Deleting the server also deletes the sockets acceptPeer() returned, since they are its children.
// Tests therefore never delete a peer.
void TestWinsock::cleanup()
{
    delete m_server;
    m_server = nullptr;
}

// Returns the next connection, owned by the server, or null after five seconds, so callers check
// the result. The pending check comes first because newConnection may have been emitted already,
// and waiting for it then would time out.
QTcpSocket *TestWinsock::acceptPeer()
{
    if (!m_server->hasPendingConnections()) {
        QSignalSpy accepted(m_server, &QTcpServer::newConnection);
        if (!accepted.wait(5000))
            return nullptr;
    }
    return m_server->nextPendingConnection();
}

void TestWinsock::closeSocketAfterPeerClosed()
{
    MemoryFiles files;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QSignalSpy closed(&transfer, &Transfer::peerClosed);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(m_server->serverPort()), QStringLiteral("f"),
                   Transfer::Mode::New);
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    // Closed half-way: the transfer closes its side and waits to ask for the rest.
    peer->write("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n01234");
    // An orderly close sends what is still buffered first, so 5 of the 10 announced bytes arrive
    // ahead of the end.
    peer->disconnectFromHost();
    QVERIFY(closed.wait(5000));
    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
    QCOMPARE(transfer.state(), Transfer::State::Waiting);

    transfer.stop();
    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
    transfer.stop();  // closed already: nothing happens
    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
}

void TestWinsock::resetIsNoEnd_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<Transfer::State>("state");
    // Five body bytes follow either header. Without a length, the kind of close alone decides
    // between Completed and Waiting; with a length of 10, five bytes are too few.
    const QByteArray noLength = "HTTP/1.0 200 OK\r\n\r\n";
    const QByteArray withLength = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n";
    QTest::newRow("no length, orderly close") << noLength << false << Transfer::State::Completed;
    QTest::newRow("no length, reset") << noLength << true << Transfer::State::Waiting;
    QTest::newRow("length not reached, reset") << withLength << true << Transfer::State::Waiting;
}

// Only the peer's orderly close proves a body without length whole; a reset is a cut, and the
// rest is asked for after a wait.
void TestWinsock::resetIsNoEnd()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, reset);
    QFETCH(Transfer::State, state);
    MemoryFiles files;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QSignalSpy closed(&transfer, &Transfer::peerClosed);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QSignalSpy waiting(&transfer, &Transfer::waiting);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(m_server->serverPort()), QStringLiteral("f"),
                   Transfer::Mode::New);
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write(header + "01234");
    QVERIFY(peer->waitForBytesWritten(5000));
    // The bytes must be stored before the connection ends, because a reset can discard data the
    // receiver has not read yet and the file check below would then depend on timing.
    QTRY_COMPARE_WITH_TIMEOUT(transfer.stored(), qint64(5), 5000);
    if (reset) {
        // Lingering switched on with a time of zero makes the close inside abort() send a reset
        // instead of an orderly end. It has to be set while the descriptor is still open.
        const linger off{1, 0};
        ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
        peer->abort();
    } else {
        peer->disconnectFromHost();
    }
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == state, 5000);
    QCOMPARE(files.files.value(QStringLiteral("f")), QByteArray("01234"));
    QVERIFY(failed.isEmpty());
    if (state == Transfer::State::Waiting) {
        QCOMPARE(waiting.size(), 1);
        const auto retry = waiting.first().first().value<Transfer::Retry>();
        QCOMPARE(retry.reason, RetryPolicy::Reason::Cut);
        // The first request counts as attempt 1, so the retry announced after the cut is number 2.
        QCOMPARE(retry.attempt, 2);
        QVERIFY2(retry.why.contains(QLatin1String("reset")), qPrintable(retry.why));
    }
}

void TestWinsock::dataArrivesOnceInOrder_data()
{
    QTest::addColumn<bool>("fetchFirst");
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("fetched on each event") << true << 3000;
    QTest::newRow("first event not fetched") << false << 3000;
    // Pieces past what a connection holds unfetched: the rest waits and still arrives.
    QTest::newRow("large pieces") << true << 3 * 1024 * 1024;
    QTest::newRow("large pieces, first event not fetched") << false << 3 * 1024 * 1024;
}

void TestWinsock::dataArrivesOnceInOrder()
{
    QFETCH(bool, fetchFirst);
    QFETCH(int, pieceSize);
    Winsock winsock;
    QByteArray fetched;
    int events = 0;
    connect(&winsock, &Winsock::DataArrival, this, [&] {
        ++events;
        // Leaving without GetData keeps the bytes in winsock; a later GetData must deliver them
        // ahead of the newer ones.
        if (events == 1 && !fetchFirst)
            return;
        QByteArray chunk;
        winsock.GetData(chunk);
        fetched += chunk;
    });
    QSignalSpy arrivals(&winsock, &Winsock::DataArrival);
    QSignalSpy closed(&winsock, &Winsock::PeerClosed);
    winsock.Connect(QStringLiteral("127.0.0.1"), m_server->serverPort());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);

    // The pieces follow different patterns, 0, 1, 2... and 1, 14, 27..., so swapped, lost or
    // doubled parts show in the final comparison.
    QByteArray first, second;
    for (int i = 0; i < pieceSize; ++i) {
        first += char(i);
        second += char(i * 13 + 1);
    }
    peer->write("HTTP/1.0 200 OK\r\n\r\n" + first);
    QVERIFY(arrivals.wait(5000));
    // The second piece goes out only once the first event was handled.
    peer->write(second);
    peer->disconnectFromHost();
    QVERIFY(closed.wait(5000));
    // The close can be reported while bytes are still unfetched; they are collected before
    // comparing.
    if (winsock.bytesAvailable() > 0) {
        QByteArray rest;
        winsock.GetData(rest);
        fetched += rest;
    }
    // At least two, not exactly two: the second piece was written after the first event, but TCP
    // may deliver either piece in several parts.
    QVERIFY(events >= 2);
    QCOMPARE(fetched, "HTTP/1.0 200 OK\r\n\r\n" + first + second);
}

// Once the header has been fetched, the rest goes from the socket into the file; past the bytes
// asked for, it is held for GetData again.
void TestWinsock::bodyMovesIntoTheFile_data()
{
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("moveSize");
    QTest::newRow("the whole body, ended by the close") << 3 * 1024 * 1024 + 7 << (1 << 30);
    // Of 3145735 body bytes, 2097155 go to the file and 1048580 must come back through GetData.
    QTest::newRow("a part, the rest held") << 3 * 1024 * 1024 + 7 << 2 * 1024 * 1024 + 3;
}

void TestWinsock::bodyMovesIntoTheFile()
{
    QFETCH(int, bodySize);
    QFETCH(int, moveSize);
    // The first row's 1 << 30 shrinks to the body size, so the move and the checks at the end use
    // the same number.
    moveSize = qMin(moveSize, bodySize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    const QByteArray start("kept");
    QVERIFY(TestFiles::writeFile(path, start));
    const QByteArray header("HTTP/1.0 200 OK\r\n\r\n");
    const QByteArray body = TestFiles::pattern(bodySize);

    Winsock winsock;
    QByteArray fetched;
    qint64 moved = 0;
    connect(&winsock, &Winsock::DataArrival, this, [&] {
        QByteArray chunk;
        winsock.GetData(chunk);
        fetched += chunk;
        // Asked for inside the handler, right after GetData, when no bytes are held that would
        // make the move fail. The offset is 4, the size of "kept", so the file's old content must
        // survive.
        if (fetched == header)
            QVERIFY(winsock.MoveToFile(path, start.size(), moveSize));
    });
    // Each signal carries the bytes of one step, so they are added up.
    connect(&winsock, &Winsock::MovedToFile, this, [&](qint64 bytes) { moved += bytes; });
    QSignalSpy closed(&winsock, &Winsock::PeerClosed);
    winsock.Connect(QStringLiteral("127.0.0.1"), m_server->serverPort());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write(header);
    // The body is written only after this: a chunk with header and body together would never equal
    // the header, and the move would not be started.
    QVERIFY(QTest::qWaitFor([&] { return fetched == header; }, 5000));
    peer->write(body);
    peer->disconnectFromHost();
    QVERIFY(closed.wait(10000));
    if (winsock.bytesAvailable() > 0) {
        QByteArray rest;
        winsock.GetData(rest);
        fetched += rest;
    }
    QCOMPARE(moved, qint64(moveSize));
    QCOMPARE(TestFiles::readFile(path), start + body.left(moveSize));
    QCOMPARE(fetched, header + body.mid(moveSize));
}

// Cut short while it runs, from the handler of its own event: exactly the bytes still allowed
// reach the file, and every later one comes through GetData.
void TestWinsock::shortenedMoveHoldsTheRest_data()
{
    QTest::addColumn<qint64>("shortenTo");
    QTest::newRow("ended") << qint64(0);
    QTest::newRow("shortened") << qint64(100003);
    QTest::newRow("past the body: unchanged") << (qint64(1) << 30);
}

void TestWinsock::shortenedMoveHoldsTheRest()
{
    QFETCH(qint64, shortenTo);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    QVERIFY(TestFiles::writeFile(path, QByteArray()));
    const QByteArray header("HTTP/1.0 200 OK\r\n\r\n");
    const QByteArray body = TestFiles::pattern(3 * 1024 * 1024 + 7);

    Winsock winsock;
    QByteArray fetched;
    qint64 moved = 0;
    qint64 movedWhenShortened = -1;
    connect(&winsock, &Winsock::DataArrival, this, [&] {
        QByteArray chunk;
        winsock.GetData(chunk);
        fetched += chunk;
        if (fetched == header)
            QVERIFY(winsock.MoveToFile(path, 0, body.size()));
    });
    connect(&winsock, &Winsock::MovedToFile, this, [&](qint64 bytes) {
        moved += bytes;
        if (movedWhenShortened < 0 && moved >= 1024 * 1024) {
            movedWhenShortened = moved;
            winsock.shortenMove(shortenTo);
        }
    });
    QSignalSpy closed(&winsock, &Winsock::PeerClosed);
    winsock.Connect(QStringLiteral("127.0.0.1"), m_server->serverPort());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write(header);
    QVERIFY(QTest::qWaitFor([&] { return fetched == header; }, 5000));
    peer->write(body);
    peer->disconnectFromHost();
    QVERIFY(closed.wait(10000));
    if (winsock.bytesAvailable() > 0) {
        QByteArray rest;
        winsock.GetData(rest);
        fetched += rest;
    }
    QVERIFY(movedWhenShortened >= 0);
    QCOMPARE(moved, qMin(movedWhenShortened + shortenTo, qint64(body.size())));
    QCOMPARE(TestFiles::readFile(path), body.left(moved));
    QCOMPARE(fetched, header + body.mid(moved));
}

void TestWinsock::heldBytesRefuseTheMove()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    QVERIFY(TestFiles::writeFile(path, QByteArray()));
    Winsock winsock;
    QVERIFY(!winsock.MoveToFile(path, 0, 10));  // no connection
    QSignalSpy arrivals(&winsock, &Winsock::DataArrival);
    winsock.Connect(QStringLiteral("127.0.0.1"), m_server->serverPort());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write("HTTP/1.0 200 OK\r\n\r\nbody");
    QVERIFY(arrivals.wait(5000));
    // Not fetched: those bytes would come after the ones moved.
    QVERIFY(!winsock.MoveToFile(path, 0, 10));
    // A refused move must neither consume held bytes nor write to the file.
    QByteArray held;
    winsock.GetData(held);
    QCOMPARE(held, QByteArray("HTTP/1.0 200 OK\r\n\r\nbody"));
    QCOMPARE(TestFiles::readFile(path), QByteArray());
}

// Bytes of a connection that was closed, whether already on their way or sent later, never
// reach a handler, also not through the next connection.
void TestWinsock::closedConnectionStaysSilent()
{
    Winsock winsock;
    QList<QByteArray> fetched;
    int events = 0;
    connect(&winsock, &Winsock::DataArrival, this, [&] {
        // Closes from within the signal's own handler, with the arrived bytes still unfetched.
        if (++events == 1) {
            winsock.Close();
            QCOMPARE(winsock.State(), int(Winsock::sckClosed));
            return;
        }
        QByteArray chunk;
        winsock.GetData(chunk);
        fetched.append(chunk);
    });
    QSignalSpy closedEvents(&winsock, &Winsock::PeerClosed);
    winsock.Connect(QStringLiteral("127.0.0.1"), m_server->serverPort());
    QTcpSocket *old = acceptPeer();
    QVERIFY(old);
    old->write("old, not fetched");
    QTRY_COMPARE_WITH_TIMEOUT(events, 1, 5000);
    old->write("old, late");
    old->flush();
    // Waits until the peer has noticed the close, so the late bytes were sent before the same
    // Winsock connects again.
    QTRY_COMPARE_WITH_TIMEOUT(old->state(), QAbstractSocket::UnconnectedState, 5000);

    winsock.Connect(QStringLiteral("127.0.0.1"), m_server->serverPort());
    QTcpSocket *next = acceptPeer();
    QVERIFY(next);
    next->write("new");
    QTRY_VERIFY_WITH_TIMEOUT(!fetched.isEmpty(), 5000);
    next->disconnectFromHost();
    QVERIFY(closedEvents.wait(5000));
    // Joined, because even a short text may arrive in more than one chunk.
    QCOMPARE(fetched.join(), QByteArray("new"));
    // The one signal belongs to the second connection; closing the first from this side must raise
    // none.
    QCOMPARE(closedEvents.size(), 1);
}

void TestWinsock::refusedConnectionRaisesError()
{
    // Read before close(), after which serverPort() returns 0.
    const quint16 port = m_server->serverPort();
    m_server->close();  // nothing listens there now

    Winsock winsock;
    QSignalSpy error(&winsock, &Winsock::Error);
    winsock.Connect(QStringLiteral("127.0.0.1"), port);
    QVERIFY(error.wait(5000));
    QVERIFY(!error.first().first().toString().isEmpty());

    MemoryFiles files;
    ManualClock clock;
    Winsock connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy failed(&transfer, &Transfer::failed);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(port), QStringLiteral("f"), Transfer::Mode::New);
    QVERIFY(failed.wait(5000));
    const auto failure = failed.first().first().value<Transfer::Failure>();
    QCOMPARE(failure.kind, Transfer::Failure::Connection);
    QVERIFY(!failure.reason.isEmpty());
    QCOMPARE(connection.State(), int(Winsock::sckClosed));
}

void TestWinsock::hostPortSplit_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("no port") << "example.org" << true << "example.org" << 80;
    QTest::newRow("port") << "127.0.0.1:8081" << true << "127.0.0.1" << 8081;
    QTest::newRow("empty port") << "h:" << true << "h" << 80;
    // The brackets mark off the address and are not part of the host handed back.
    QTest::newRow("v6 with port") << "[::1]:8080" << true << "::1" << 8080;
    QTest::newRow("v6") << "[::1]" << true << "::1" << 80;
    QTest::newRow("port 0") << "h:0" << false << "" << 0;
    // 65536 would wrap to 0 in a quint16, so the range has to be checked before the value is
    // narrowed.
    QTest::newRow("port past 65535") << "h:65536" << false << "" << 0;
    QTest::newRow("port not a number") << "h:8o" << false << "" << 0;
    QTest::newRow("no host") << ":81" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
}

void TestWinsock::hostPortSplit()
{
    QFETCH(QString, hostName);
    QFETCH(bool, valid);
    QString host;
    quint16 port = 0;
    QCOMPARE(Request::SplitHostPort(hostName, &host, &port), valid);
    // On refusal host and port are not examined, so the values in those rows are only fillers. The
    // cast gives QTEST the int type of the column.
    if (valid) {
        QTEST(host, "host");
        QTEST(int(port), "port");
    }
}

void TestWinsock::portOfHostNameIsUsed()
{
    MemoryFiles files;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(m_server->serverPort()), QStringLiteral("f"),
                   Transfer::Mode::New);
    QCOMPARE(transfer.target().HostName, QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort()));
    // The connection arriving here proves that the port was taken from the host name, as the
    // server listens on one the system picked.
    QVERIFY(acceptPeer());

    QSignalSpy failed(&transfer, &Transfer::failed);
    transfer.stop();
    transfer.start(QStringLiteral("http://127.0.0.1:99999/f"), QStringLiteral("f"), Transfer::Mode::New);
    // Checked without waiting: a port past 65535 must fail within start() itself, before any
    // connection is tried.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<Transfer::Failure>().kind, Transfer::Failure::Connection);
    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
}

// Provides the QCoreApplication whose event loop the sockets and the spies' wait() depend on.
QTEST_GUILESS_MAIN(TestWinsock)
#include "tst_winsock.moc"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/TestFiles.h"
#include "platform/FileService.h"
#include "platform/TokenBucket.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

namespace {

// Serves one body to every connection as fast as the kernel takes it: the whole, or from the
// byte a Range asks for. Optionally a redirect with a body of its own comes first, over a
// connection that stays open for the next request.
class BodyServer : public QTcpServer
{
public:
    explicit BodyServer(QByteArray body)
        : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *peer = nextPendingConnection()) {
                peers.append(peer);
                connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { answer(peer); });
            }
        });
    }
    QByteArray redirectBody;  // none: no redirect
    qint64 cutAfter = -1;  // the first answer breaks off after this many bytes of its body
    QList<QTcpSocket *> peers;
    QList<QByteArray> requests;

private:
    void answer(QTcpSocket *peer)
    {
        QByteArray &pending = m_read[peer];
        pending += peer->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray request = pending.left(end);
            pending.remove(0, end + 4);
            requests.append(request);
            if (!redirectBody.isEmpty() && request.startsWith("GET /moved ")) {
                peer->write("HTTP/1.1 301 Moved\r\nLocation: /f\r\nContent-Length: "
                            + QByteArray::number(redirectBody.size()) + "\r\n\r\n" + redirectBody);
                continue;
            }
            static const QRegularExpression range(QStringLiteral("Range: bytes=(\\d+)-"));
            const QRegularExpressionMatch from = range.match(QString::fromLatin1(request));
            if (from.hasMatch()) {
                const qint64 first = from.captured(1).toLongLong();
                peer->write("HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(m_body.size() - first)
                            + "\r\nContent-Range: bytes " + QByteArray::number(first) + '-'
                            + QByteArray::number(m_body.size() - 1) + '/' + QByteArray::number(m_body.size())
                            + "\r\n\r\n" + m_body.mid(first));
            } else if (cutAfter >= 0) {
                peer->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
                            + m_body.left(cutAfter));
                peer->disconnectFromHost();
            } else {
                peer->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
                            + m_body);
            }
        }
    }
    QByteArray m_body;
    QHash<QTcpSocket *, QByteArray> m_read;
};

// Read notifiers of the connection's sockets that are on.
int readNotifiersOn(const QObject &connection)
{
    int on = 0;
    for (const QSocketNotifier *notifier : connection.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled())
            ++on;
    }
    return on;
}

}

class TestSpeedLimit : public QObject
{
    Q_OBJECT
private slots:
    void bucketReleasesTheRate_data();
    void bucketReleasesTheRate();
    void readersShareTheBucket();
    void downloadHoldsTheLimit_data();
    void downloadHoldsTheLimit();
    void nothingIsReadWhileEmpty_data();
    void nothingIsReadWhileEmpty();
    void pauseAndContinueKeepTheLimit_data();
    void pauseAndContinueKeepTheLimit();
    void redirectBodyIsNotLimited();
};

void TestSpeedLimit::bucketReleasesTheRate_data()
{
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("changedTo");  // from half-way; 0: unchanged
    QTest::newRow("1 kB/s") << qint64(1000) << qint64(0);
    QTest::newRow("50 kB/s") << qint64(50'000) << qint64(0);
    QTest::newRow("1 MB/s") << qint64(1'000'000) << qint64(0);
    QTest::newRow("50 MB/s") << qint64(50'000'000) << qint64(0);
    QTest::newRow("faster half-way") << qint64(50'000) << qint64(2'000'000);
    QTest::newRow("slower half-way") << qint64(2'000'000) << qint64(50'000);
}

// A reader that takes whatever it is allowed and waits when it is allowed nothing gets the rate
// and at most a burst more, within every tick, and is woken a few dozen times a second at most.
void TestSpeedLimit::bucketReleasesTheRate()
{
    QFETCH(qint64, rate);
    QFETCH(qint64, changedTo);
    ManualClock clock;
    TokenBucket bucket(clock);
    bucket.setRate(rate);
    QVERIFY(bucket.burst() <= rate / 10 + 1);
    qint64 taken = 0;
    int wakes = 0;
    std::function<void()> read = [&] {
        const qint64 allowed = bucket.allowance();
        if (allowed <= 0) {
            bucket.waitForTokens(&taken, [&] { ++wakes; read(); });
            return;
        }
        bucket.take(allowed);
        taken += allowed;
        bucket.waitForTokens(&taken, [&] { ++wakes; read(); });
    };
    read();
    const double tick = 0.01;
    qint64 takenBefore = taken;  // at the last change of rate
    double since = 0;
    for (int i = 1; i <= 200; ++i) {
        if (i == 101 && changedTo > 0) {
            bucket.setRate(changedTo);
            clock.advance(0);  // readers waiting are woken at the new pace
            rate = changedTo;
            takenBefore = taken;
            since = clock.now;
        }
        clock.advance(tick);
        const double elapsed = clock.now - since;
        const qint64 most = bucket.burst() + qint64(double(rate) * elapsed) + 1;
        QVERIFY2(taken - takenBefore <= most,
                 qPrintable(QStringLiteral("%1 bytes after %2 s at %3 B/s").arg(taken - takenBefore).arg(elapsed).arg(rate)));
    }
    // Over the last second, the rate to within the least read.
    const double elapsed = clock.now - since;
    QVERIFY2(taken - takenBefore >= qint64(double(rate) * elapsed) - bucket.wakeAmount(),
             qPrintable(QStringLiteral("%1 bytes in %2 s at %3 B/s").arg(taken - takenBefore).arg(elapsed).arg(rate)));
    QVERIFY2(wakes <= 2 * (20 + 2) + int(2 * rate / (512 * 1024)) + 4, qPrintable(QString::number(wakes)));

    bucket.setRate(0);
    QCOMPARE(bucket.allowance(), TokenBucket::Unlimited);
}

// Readers sharing one bucket get its rate between them, each a part.
void TestSpeedLimit::readersShareTheBucket()
{
    ManualClock clock;
    TokenBucket bucket(clock);
    const qint64 rate = 100'000;
    bucket.setRate(rate);
    qint64 taken[2] = {0, 0};
    std::function<void(int)> read = [&](int reader) {
        // Each reads at most a third of a burst at a time, as a connection with little arrived.
        if (const qint64 allowed = std::min(bucket.allowance(), bucket.burst() / 3); allowed > 0) {
            bucket.take(allowed);
            taken[reader] += allowed;
        }
        bucket.waitForTokens(&taken[reader], [&read, reader] { read(reader); });
    };
    read(0);
    read(1);
    for (int i = 0; i < 100; ++i)
        clock.advance(0.01);
    QVERIFY(taken[0] + taken[1] <= bucket.burst() + rate);
    QVERIFY(taken[0] + taken[1] >= rate - bucket.wakeAmount());
    QVERIFY2(taken[0] > rate / 4 && taken[1] > rate / 4, qPrintable(QStringLiteral("%1 %2").arg(taken[0]).arg(taken[1])));
    bucket.stopWaiting(&taken[0]);
    QVERIFY(!bucket.isWaiting(&taken[0]));
    QVERIFY(bucket.isWaiting(&taken[1]));
}

void TestSpeedLimit::downloadHoldsTheLimit_data()
{
    QTest::addColumn<bool>("spliced");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("changedTo");  // half-way; 0: unchanged
    QTest::newRow("read, 50 kB/s") << false << qint64(50'000) << qint64(0);
    QTest::newRow("read, 2 MB/s") << false << qint64(2'000'000) << qint64(0);
    QTest::newRow("spliced, 50 kB/s") << true << qint64(50'000) << qint64(0);
    QTest::newRow("spliced, 2 MB/s") << true << qint64(2'000'000) << qint64(0);
    QTest::newRow("read, changed mid-way") << false << qint64(50'000) << qint64(500'000);
    QTest::newRow("spliced, changed mid-way") << true << qint64(500'000) << qint64(50'000);
}

// A download from a server that sends as fast as it can stores no more than the limit allows on
// the clock, over a connection read into the program or spliced into the file; a change of the
// limit counts from the next tick.
void TestSpeedLimit::downloadHoldsTheLimit()
{
    QFETCH(bool, spliced);
    QFETCH(qint64, rate);
    QFETCH(qint64, changedTo);
    const QByteArray body = TestFiles::pattern(8 * 1024 * 1024);
    BodyServer server(body);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    MemoryFiles memory;
    FileService disk;
    FileService &files = spliced ? static_cast<FileService &>(disk) : memory;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    transfer.setSpeedLimit(rate);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(server.serverPort()), dir.filePath("f"),
                   Transfer::Mode::New);
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Receiving, 5000);
    const qint64 burst = rate / 10;
    qint64 storedBefore = 0;
    double since = 0;
    for (int i = 1; i <= 40; ++i) {
        if (i == 21 && changedTo > 0) {
            transfer.setSpeedLimit(changedTo);
            QCOMPARE(transfer.speedLimit(), changedTo);
            clock.advance(0);
            rate = changedTo;
            storedBefore = transfer.stored();
            since = clock.now;
        }
        // The server's bytes reach the kernel in real time; the bucket fills on the test's clock.
        QTest::qWait(2);
        clock.advance(0.05);
        const double elapsed = clock.now - since;
        QVERIFY2(transfer.stored() - storedBefore <= qint64(double(rate) * elapsed) + rate / 10 + 1024,
                 qPrintable(QStringLiteral("%1 bytes in %2 s at %3 B/s").arg(transfer.stored() - storedBefore).arg(elapsed).arg(rate)));
    }
    const double elapsed = clock.now - since;
    QVERIFY2(transfer.stored() - storedBefore >= qint64(0.9 * double(rate) * elapsed) - burst,
             qPrintable(QStringLiteral("%1 bytes in %2 s at %3 B/s").arg(transfer.stored() - storedBefore).arg(elapsed).arg(rate)));
    QCOMPARE(transfer.state(), Transfer::State::Receiving);
    const QByteArray stored = spliced ? TestFiles::readFile(dir.filePath("f")) : memory.files.value(dir.filePath("f"));
    QCOMPARE(stored, body.left(transfer.stored()));
}

void TestSpeedLimit::nothingIsReadWhileEmpty_data()
{
    QTest::addColumn<bool>("spliced");
    QTest::newRow("read") << false;
    QTest::newRow("spliced") << true;
}

// While the bucket is empty the socket is not read: its read notifier is off, nothing waits in
// the program, and the server's bytes stay with the server.
void TestSpeedLimit::nothingIsReadWhileEmpty()
{
    QFETCH(bool, spliced);
    const QByteArray body = TestFiles::pattern(16 * 1024 * 1024);
    BodyServer server(body);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    MemoryFiles memory;
    FileService disk;
    FileService &files = spliced ? static_cast<FileService &>(disk) : memory;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    const qint64 rate = 100'000;
    transfer.setSpeedLimit(rate);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(server.serverPort()), dir.filePath("f"),
                   Transfer::Mode::New);
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Receiving, 5000);
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(100);
        const qint64 stored = transfer.stored();
        QVERIFY(stored <= rate / 10 + qint64(round) * rate / 10);
        QCOMPARE(readNotifiersOn(winsock), 0);
        QCOMPARE(winsock.bytesAvailable(), qint64(0));
        QTest::qWait(100);
        QCOMPARE(transfer.stored(), stored);
        clock.advance(0.1);
        QVERIFY(transfer.stored() > stored);
    }
    // What the kernel would not take is still the server's to send.
    QCOMPARE(server.peers.size(), 1);
    QVERIFY(server.peers.first()->bytesToWrite() > body.size() / 2);
    // Without the limit the rest comes at once.
    transfer.setSpeedLimit(0);
    clock.advance(0);
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Completed, 20000);
}

void TestSpeedLimit::pauseAndContinueKeepTheLimit_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("paused and continued") << false;
    QTest::newRow("cut off, and continued after the wait") << true;
}

// The limit holds across a pause, or the wait after a connection broke off, and the
// continuation's new connection.
void TestSpeedLimit::pauseAndContinueKeepTheLimit()
{
    QFETCH(bool, cut);
    const QByteArray body = TestFiles::pattern(8 * 1024 * 1024);
    BodyServer server(body);
    const qint64 cutAt = 40'000;
    if (cut)
        server.cutAfter = cutAt;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    MemoryFiles files;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    const qint64 rate = 200'000;
    transfer.setSpeedLimit(rate);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/f").arg(server.serverPort()), QStringLiteral("f"),
                   Transfer::Mode::New);
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Receiving, 5000);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(2);
        clock.advance(0.05);
    }
    if (cut) {
        QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Waiting, 5000);
        QCOMPARE(transfer.stored(), cutAt);
        server.cutAfter = -1;
    } else {
        QVERIFY(transfer.pause());
    }
    const qint64 beforePause = transfer.stored();
    QVERIFY(beforePause <= rate / 2 + rate / 10 + 1024);
    // A long pause or wait saves up no more than a burst; the wait's own attempt comes on its timer.
    clock.advance(5);
    if (!cut)
        QVERIFY(transfer.continueDownload());
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), Transfer::State::Receiving, 5000);
    QCOMPARE(transfer.speedLimit(), rate);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(2);
        clock.advance(0.05);
    }
    QCOMPARE(server.requests.size(), 2);
    QVERIFY(server.requests.last().contains("Range: bytes=" + QByteArray::number(beforePause) + "-"));
    const qint64 after = transfer.stored() - beforePause;
    QVERIFY2(after <= rate / 2 + rate / 10 + 1024, qPrintable(QString::number(after)));
    QVERIFY2(after >= rate / 2 - rate / 10, qPrintable(QString::number(after)));
    QCOMPARE(files.files.value(QStringLiteral("f")), body.left(transfer.stored()));
}

// A redirect's body is read past at full speed, the clock standing still; the limit holds for
// the file that follows.
void TestSpeedLimit::redirectBodyIsNotLimited()
{
    const QByteArray body = TestFiles::pattern(1024 * 1024);
    BodyServer server(body);
    server.redirectBody = QByteArray(60 * 1024, 'r');
    QVERIFY(server.listen(QHostAddress::LocalHost));
    MemoryFiles files;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    transfer.setSpeedLimit(2000);
    QSignalSpy redirected(&transfer, &Transfer::redirected);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/moved").arg(server.serverPort()), QStringLiteral("f"),
                   Transfer::Mode::New);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, 5000);
    QCOMPARE(server.peers.size(), 1);  // read past on the same connection
    QCOMPARE(redirected.size(), 1);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(5);
        clock.advance(0.05);
    }
    QCOMPARE(transfer.state(), Transfer::State::Receiving);
    QVERIFY2(transfer.stored() <= 1000 + 200, qPrintable(QString::number(transfer.stored())));
}

QTEST_GUILESS_MAIN(TestSpeedLimit)
#include "tst_speedlimit.moc"

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestFiles.h"
#include "platform/ExistingFile.h"
#include "platform/SocketSplice.h"

// SocketSplice against a real loopback TCP connection: this end reads, the other writes.
class TestSocketSplice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void movesIntoTheFileAt_data();
    void movesIntoTheFileAt();
    void nothingArrivedMovesNothing();
    void endIsToldApart_data();
    void endIsToldApart();
    void missingFileIsAnError();
    void notARegularFileIsRefused_data();
    void notARegularFileIsRefused();

private:
    // Sends the bytes from the other end and waits until this end holds them all.
    bool send(const QByteArray &bytes);
    // Sends what the connection takes now of the bytes from done on; the new done.
    qsizetype sendSome(const QByteArray &bytes, qsizetype done);
    bool waitHeld(int bytes);
    QByteArray name() const { return QFile::encodeName(m_dir.filePath(QStringLiteral("out"))); }

    QTemporaryDir m_dir;
    int m_reader = -1;
    int m_writer = -1;
};

void TestSocketSplice::init()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length) == 0);
    m_writer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(::connect(m_writer, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0);
    m_reader = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    ::close(listener);
    QVERIFY(m_reader >= 0);
}

void TestSocketSplice::cleanup()
{
    for (int *fd : {&m_reader, &m_writer}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    QFile::remove(m_dir.filePath(QStringLiteral("out")));
}

qsizetype TestSocketSplice::sendSome(const QByteArray &bytes, qsizetype done)
{
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_writer, bytes.data() + done, size_t(bytes.size() - done),
                                 MSG_DONTWAIT);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

bool TestSocketSplice::waitHeld(int bytes)
{
    // Loopback delivers at once; a loaded machine may take a moment.
    for (int i = 0; i < 500; ++i) {
        int held = 0;
        if (::ioctl(m_reader, FIONREAD, &held) == 0 && held >= bytes)
            return true;
        QTest::qWait(10);
    }
    return false;
}

bool TestSocketSplice::send(const QByteArray &bytes)
{
    return sendSome(bytes, 0) == bytes.size() && waitHeld(int(bytes.size()));
}

void TestSocketSplice::movesIntoTheFileAt_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("sent");
    QTest::addColumn<qint64>("max");

    const QByteArray old = TestFiles::pattern(5000, 7);
    QTest::newRow("empty file") << QByteArray() << qint64(0) << 3000 << qint64(1 << 20);
    QTest::newRow("at its end") << old << qint64(old.size()) << 3000 << qint64(1 << 20);
    QTest::newRow("over its middle and past it") << old << qint64(4000) << 3000 << qint64(1 << 20);
    QTest::newRow("fewer than arrived") << QByteArray() << qint64(0) << 3000 << qint64(1000);
    QTest::newRow("more than a pipe holds") << old << qint64(old.size()) << 3 << (qint64(1) << 40);
}

void TestSocketSplice::movesIntoTheFileAt()
{
    QFETCH(QByteArray, before);
    QFETCH(qint64, offset);
    QFETCH(int, sent);
    QFETCH(qint64, max);
    QVERIFY(TestFiles::writeFile(QString::fromLocal8Bit(name()), before));
    SocketSplice splice;
    if (sent < 10)  // a count of pipes
        sent = int(splice.capacity() * sent + 123);
    const QByteArray body = TestFiles::pattern(sent, 3);
    // A body larger than the connection's buffers goes in as it is taken.
    qsizetype done = sendSome(body, 0);
    QVERIFY(waitHeld(int(qMin(done, qsizetype(4096)))));

    // Each call moves at most one pipe's worth; the rest waits in the socket for the next.
    qint64 moved = 0;
    for (int calls = 0; moved < qMin(max, qint64(sent)); ++calls) {
        QVERIFY(calls < 1000);
        done = sendSome(body, done);
        QVERIFY(waitHeld(1));
        const SocketSplice::Result r = splice.move(m_reader, name(), offset + moved, max - moved);
        QCOMPARE(r.fileError, 0);
        QVERIFY(!r.ended);
        QVERIFY(r.moved <= splice.capacity());
        moved += r.moved;
    }
    QCOMPARE(moved, qMin(max, qint64(sent)));

    QByteArray expected = before;
    if (expected.size() < offset + moved)
        expected.resize(offset + moved);
    expected.replace(offset, moved, body.left(moved));
    QCOMPARE(TestFiles::readFile(QString::fromLocal8Bit(name())), expected);
    // What was not asked for is still the socket's.
    QByteArray rest(sent, '\0');
    const ssize_t left = ::recv(m_reader, rest.data(), size_t(rest.size()), 0);
    QCOMPARE(qint64(qMax(left, ssize_t(0))), sent - moved);
    if (left > 0)
        QCOMPARE(rest.left(left), body.mid(moved));
}

void TestSocketSplice::nothingArrivedMovesNothing()
{
    QVERIFY(TestFiles::writeFile(QString::fromLocal8Bit(name()), "kept"));
    SocketSplice splice;
    const SocketSplice::Result r = splice.move(m_reader, name(), 4, 1000);
    QCOMPARE(r.moved, qint64(0));
    QVERIFY(!r.ended);
    QCOMPARE(r.fileError, 0);
    QCOMPARE(TestFiles::readFile(QString::fromLocal8Bit(name())), QByteArray("kept"));
}

void TestSocketSplice::endIsToldApart_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("orderly close") << false;
    QTest::newRow("reset") << true;
}

// Only an orderly close is an end; a reset breaks the connection, and the bytes before it stay.
void TestSocketSplice::endIsToldApart()
{
    QFETCH(bool, reset);
    QVERIFY(TestFiles::writeFile(QString::fromLocal8Bit(name()), QByteArray()));
    QVERIFY(send("last"));
    SocketSplice splice;
    SocketSplice::Result r = splice.move(m_reader, name(), 0, 1000);
    QCOMPARE(r.moved, qint64(4));
    if (reset) {
        const linger off{1, 0};
        ::setsockopt(m_writer, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        ::close(m_writer);
        m_writer = -1;
    } else {
        ::shutdown(m_writer, SHUT_WR);
    }
    // The reset is told once: the reads after it see an end.
    for (int i = 0; i < 500 && !r.ended && r.connectionError == 0; ++i) {
        QTest::qWait(i == 0 ? 0 : 10);
        r = splice.move(m_reader, name(), 4, 1000);
    }
    QCOMPARE(r.moved, qint64(0));
    QCOMPARE(r.ended, !reset);
    QCOMPARE(r.connectionError, reset ? ECONNRESET : 0);
    QCOMPARE(TestFiles::readFile(QString::fromLocal8Bit(name())), QByteArray("last"));
}

void TestSocketSplice::missingFileIsAnError()
{
    // The file comes to exist elsewhere; one that has gone is not made again here.
    QVERIFY(send("body"));
    SocketSplice splice;
    const SocketSplice::Result r = splice.move(m_reader, name(), 0, 1000);
    QCOMPARE(r.fileError, ENOENT);
    QCOMPARE(r.moved, qint64(0));
    QVERIFY(!QFile::exists(QString::fromLocal8Bit(name())));
}

void TestSocketSplice::notARegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to another file") << "link";
    QTest::newRow("a pipe, no one reading") << "pipe";
}

// What took the file's place is neither written through nor waited for: the move fails at once.
void TestSocketSplice::notARegularFileIsRefused()
{
    QFETCH(QString, kind);
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QVERIFY(TestFiles::writeFile(other, "untouched"));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(other, QString::fromLocal8Bit(name())));
    else
        QCOMPARE(::mkfifo(name().constData(), 0600), 0);
    QVERIFY(send("body"));
    SocketSplice splice;
    const SocketSplice::Result r = splice.move(m_reader, name(), 0, 1000);
    QCOMPARE(r.fileError, ExistingFile::NotARegularFile);
    QCOMPARE(r.moved, qint64(0));
    QCOMPARE(TestFiles::readFile(other), QByteArray("untouched"));
}

QTEST_GUILESS_MAIN(TestSocketSplice)
#include "tst_socketsplice.moc"

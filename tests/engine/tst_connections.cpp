#include <deque>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/TestFiles.h"
#include "platform/FileAttributes.h"
#include "transfer/RangeAnswer.h"
#include "transfer/Transfer.h"

// One download over several connections, each driven by hand: which ranges are asked for, which
// answers are written, and that the file is the server's to the last byte whatever the extra
// connections do.
class TestConnections : public QObject
{
    Q_OBJECT
private slots:
    void rangeAnswer_data();
    void rangeAnswer();
    void extraAnswer_data();
    void extraAnswer();
    void shapedGrowsUnshapedStays_data();
    void shapedGrowsUnshapedStays();
    void pauseContinueStop();
    void continuedOnOneConnectionLeavesNoRanges();
    void lastFetcherStays();
    void killedRunContinuesTheGaps();
    void withoutAttributesOneConnection();
    void digestOfTheWholeFile();
};

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString Path = QStringLiteral("/downloads/file.bin");
const QString Url = QStringLiteral("http://example.com/file.bin");

// What an extra connection's server does with its request.
enum class Extra {
    Right,          // 206 with the range asked for
    Whole,          // 200 with the whole file
    NotSatisfiable, // 416
    BusyFor,        // 503 with Retry-After: 10
    Busy,           // 503 without
    OtherEtag,      // 206 of another version's tag
    OtherLength,    // 206 naming another complete length
    Refused,        // nothing listens
    ResetHalfway,   // 206, then the connection breaks halfway through its range
    Stalled,        // 206, then nothing
    OnlyTwo,        // the server takes two connections; a third gets 503
};

// A server for every connection of the download: it answers each request from its Range line and
// sends every connection `perTick` bytes a tick (a server that shapes each stream), or `total`
// a tick shared among them (one that does not).
template <typename Files>
struct RigOf
{
    Files files;
    QString path = Path;
    ManualClock clock;
    FakeConnection first;
    std::vector<FakeConnection *> extras;
    Transfer transfer{files, clock, first};
    QByteArray content;
    Extra mode = Extra::Right;
    int modeFor = 1;  // the extra connections (in order) the mode applies to; later ones are right
    qint64 perTick = 256 * 1024;
    qint64 sharedTick = 0;  // not 0: the server's whole rate a tick, shared
    QByteArray etag = "\"v1\"";
    int most = 0;  // the most connections seen carrying at once

    struct Stream
    {
        FakeConnection *connection;
        int requests = 0;  // requests answered on it
        qint64 next = 0;
        qint64 end = 0;
        bool silent = false;
        qint64 cutAt = -1;
    };
    std::deque<Stream> streams;  // a deque: connections are added while it is walked
    qint64 sent = 0;  // body bytes the server sent

    explicit RigOf(qint64 length)
        : content(TestFiles::pattern(int(length)))
    {
        transfer.setConnectionFactory([this] {
            auto c = std::make_unique<FakeConnection>();
            extras.push_back(c.get());
            streams.push_back(Stream{c.get()});
            return std::unique_ptr<Connection>(std::move(c));
        });
        streams.push_back(Stream{&first});
        QObject::connect(&transfer, &Transfer::connectionsChanged, &transfer,
                         [this](int n) { most = std::max(most, n); });
    }

    int extraIndex(FakeConnection *c) const
    {
        for (size_t i = 0; i < extras.size(); ++i)
            if (extras[i] == c)
                return int(i) + 1;
        return 0;
    }

    // Answers each request not answered yet.
    void answer()
    {
        for (size_t s = 0; s < streams.size(); ++s) {
            Stream &st = streams[s];
            FakeConnection *c = st.connection;
            if (c->State() != Connection::sckConnected || int(c->sent.size()) <= st.requests)
                continue;
            const QByteArray request = c->sent.at(st.requests++);
            const auto m = QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-(\\d*)\\r\\n"))
                               .match(QString::fromLatin1(request));
            qint64 from = 0;
            qint64 last = content.size() - 1;
            bool ranged = m.hasMatch();
            if (ranged) {
                from = m.captured(1).toLongLong();
                if (!m.captured(2).isEmpty())
                    last = std::min<qint64>(m.captured(2).toLongLong(), content.size() - 1);
            }
            const int extra = extraIndex(c);
            Extra how = extra > 0 && extra <= modeFor ? mode : Extra::Right;
            if (mode == Extra::OnlyTwo)
                how = liveConnections() > 2 ? Extra::Busy : Extra::Right;
            if (extra == 0)
                how = Extra::Right;
            QByteArray header;
            const QByteArray length = QByteArray::number(content.size());
            switch (how) {
            case Extra::Refused:
                c->failWith(Connection::ErrorKind::Refused, QStringLiteral("Connection refused"));
                continue;
            case Extra::Whole:
                ranged = false;
                from = 0;
                last = content.size() - 1;
                break;
            case Extra::NotSatisfiable:
                c->deliver("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + length
                           + "\r\nContent-Length: 0\r\n\r\n");
                continue;
            case Extra::BusyFor:
                c->deliver("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 10\r\nContent-Length: 0\r\n\r\n");
                continue;
            case Extra::Busy:
                c->deliver("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
                continue;
            default:
                break;
            }
            QByteArray tag = how == Extra::OtherEtag ? QByteArray("\"v2\"") : etag;
            QByteArray complete = how == Extra::OtherLength ? QByteArray::number(content.size() + 10) : length;
            if (ranged)
                header = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
                         + QByteArray::number(last) + "/" + complete + "\r\n";
            else
                header = "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\n";
            header += "Content-Length: " + QByteArray::number(last - from + 1) + "\r\nETag: " + tag + "\r\n\r\n";
            st.next = from;
            st.end = last + 1;
            st.silent = how == Extra::Stalled;
            st.cutAt = how == Extra::ResetHalfway ? from + (last - from + 1) / 2 : -1;
            c->deliver(header);
        }
    }

    int liveConnections() const
    {
        int n = 0;
        for (const Stream &st : streams)
            n += st.connection->State() == Connection::sckConnected;
        return n;
    }

    // One half second of the server's sending.
    void tick()
    {
        answer();
        int sending = 0;
        for (const Stream &st : streams)
            sending += st.connection->State() == Connection::sckConnected && st.next < st.end && !st.silent;
        for (size_t s = 0; s < streams.size(); ++s) {
            Stream &st = streams[s];
            FakeConnection *c = st.connection;
            if (c->State() != Connection::sckConnected || st.next >= st.end || st.silent)
                continue;
            qint64 n = sharedTick > 0 ? sharedTick / std::max(sending, 1) : perTick;
            n = std::min(n, st.end - st.next);
            if (st.cutAt >= 0)
                n = std::min(n, st.cutAt - st.next);
            c->deliver(content.mid(st.next, n));
            sent += n;
            st.next += n;
            if (st.cutAt >= 0 && st.next >= st.cutAt) {
                st.cutAt = -1;
                c->failWith(Connection::ErrorKind::Broken, QStringLiteral("Connection reset by peer"));
            }
        }
        clock.advance(0.5);
        answer();
    }

    bool runUntil(Transfer::State state, int ticks = 2000)
    {
        for (int i = 0; i < ticks && transfer.state() != state; ++i)
            tick();
        return transfer.state() == state;
    }

    void start(const QList<Digest> &expected = {})
    {
        transfer.start(Url, path, Transfer::Mode::New, expected);
        answer();
    }
};
using Rig = RigOf<MemoryFiles>;

}

// An added connection asked for bytes 1000-1999 of a 5000-byte version tagged "v1".
void TestConnections::rangeAnswer_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("retryAfter");
    const QByteArray ok = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/5000\r\n";
    const int accept = RangeAnswer::Verdict::Accept;
    const int refused = RangeAnswer::Verdict::Refused;
    const int changed = RangeAnswer::Verdict::Changed;
    const int busy = RangeAnswer::Verdict::Busy;
    QTest::newRow("the range asked for") << ok + "Content-Length: 1000\r\nETag: \"v1\"" << accept << -1.0;
    QTest::newRow("without length or tag") << ok.chopped(2) << accept << -1.0;
    QTest::newRow("shifted by a byte")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1001-2000/5000\r\nETag: \"v1\"") << refused << -1.0;
    QTest::newRow("longer than asked")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-2999/5000") << refused << -1.0;
    QTest::newRow("unknown complete length")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/*") << refused << -1.0;
    QTest::newRow("several ranges in parts")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Type: multipart/byteranges; boundary=x") << refused << -1.0;
    QTest::newRow("length not the range's") << ok + "Content-Length: 999" << refused << -1.0;
    QTest::newRow("two lengths") << ok + "Content-Length: 1000\r\nContent-Length: 1001" << refused << -1.0;
    QTest::newRow("in chunks") << ok + "Transfer-Encoding: chunked" << refused << -1.0;
    QTest::newRow("compressed") << ok + "Content-Encoding: gzip" << refused << -1.0;
    QTest::newRow("another complete length")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/6000") << changed << -1.0;
    QTest::newRow("another tag") << ok + "ETag: \"v2\"" << changed << -1.0;
    QTest::newRow("200 of another tag") << QByteArray("HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nContent-Length: 6000") << changed << -1.0;
    QTest::newRow("200 of this version") << QByteArray("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 5000") << refused << -1.0;
    QTest::newRow("416") << QByteArray("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */5000") << refused << -1.0;
    QTest::newRow("a redirect") << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://elsewhere/") << refused << -1.0;
    QTest::newRow("503 with Retry-After") << QByteArray("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5") << busy << 5.0;
    QTest::newRow("429 without") << QByteArray("HTTP/1.1 429 Too Many Requests") << busy << -1.0;
    QTest::newRow("not HTTP/1") << QByteArray("HTTP/2 206 Partial Content\r\nContent-Range: bytes 1000-1999/5000") << refused << -1.0;
}

void TestConnections::rangeAnswer()
{
    QFETCH(QByteArray, header);
    QFETCH(int, kind);
    QFETCH(double, retryAfter);
    FileValidators kept;
    kept.etag = "\"v1\"";
    kept.completeLength = 5000;
    const RangeAnswer::Verdict verdict = RangeAnswer::Judge(header, 1000, 1999, 5000, kept);
    QCOMPARE(int(verdict.kind), kind);
    QCOMPARE(verdict.retryAfter, retryAfter);
}

void TestConnections::extraAnswer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("extraWritten");  // the first extra connection's answer was written
    QTest::addColumn<int>("mostAfter");      // connections carrying at most, in the end

    QTest::newRow("206 of the range asked for") << int(Extra::Right) << true << 4;
    QTest::newRow("200 with the whole file") << int(Extra::Whole) << false << 1;
    QTest::newRow("416") << int(Extra::NotSatisfiable) << false << 1;
    QTest::newRow("503 with Retry-After") << int(Extra::BusyFor) << false << 4;
    QTest::newRow("503 without Retry-After") << int(Extra::Busy) << false << 1;
    QTest::newRow("another ETag") << int(Extra::OtherEtag) << false << 1;
    QTest::newRow("another complete length") << int(Extra::OtherLength) << false << 1;
    QTest::newRow("refused") << int(Extra::Refused) << false << 1;
    QTest::newRow("reset halfway") << int(Extra::ResetHalfway) << true << 4;
    // It did not raise the rate: it goes, and no other follows.
    QTest::newRow("stalled") << int(Extra::Stalled) << true << 2;
    QTest::newRow("a server that takes two") << int(Extra::OnlyTwo) << true << 2;
}

// Whatever an extra connection is answered, the download ends with the server's file, byte for
// byte; a wrong answer's bytes are never written, and the download uses fewer connections.
void TestConnections::extraAnswer()
{
    QFETCH(int, mode);
    QFETCH(bool, extraWritten);
    QFETCH(int, mostAfter);
    Rig rig(40 * MiB);
    rig.mode = Extra(mode);
    rig.start();
    QVERIFY(rig.runUntil(Transfer::State::Completed));
    QCOMPARE(rig.files.files.value(Path).size(), rig.content.size());
    QVERIFY(rig.files.files.value(Path) == rig.content);
    QVERIFY(!rig.extras.empty());
    // The first extra asked for the back half of what was left, of this version.
    const QByteArray request = rig.extras.front()->sent.value(0);
    QVERIFY2(request.contains("Range: bytes=") && request.contains("If-Range: \"v1\"\r\n"), request.constData());
    QVERIFY(!request.contains(QByteArray("Range: bytes=0-")));
    QCOMPARE(rig.most, mostAfter);
    if (!extraWritten)
        QCOMPARE(rig.transfer.extraHeaders().isEmpty(), mode != int(Extra::BusyFor));
    else
        QVERIFY(rig.transfer.extraHeaders().startsWith("HTTP/1.1 206"));
    // Nothing fetched twice beyond what a moved end cut off.
    QVERIFY2(rig.sent <= rig.content.size() + 8 * MiB, QByteArray::number(rig.sent).constData());
    // The whole file has no gaps to tell.
    QVERIFY(rig.files.attributes.value(Path).ranges.isEmpty());
    QCOMPARE(rig.transfer.connectionsOpen(), 0);
}

void TestConnections::shapedGrowsUnshapedStays_data()
{
    QTest::addColumn<bool>("shaped");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("expected");
    QTest::newRow("shaped streams") << true << 40 * MiB << 4;
    QTest::newRow("unshaped") << false << 40 * MiB << 1;
    QTest::newRow("small file") << true << 3 * MiB << 1;
}

void TestConnections::shapedGrowsUnshapedStays()
{
    QFETCH(bool, shaped);
    QFETCH(qint64, length);
    QFETCH(int, expected);
    Rig rig(length);
    if (!shaped)
        rig.sharedTick = 512 * 1024;
    rig.start();
    QVERIFY(rig.runUntil(Transfer::State::Completed));
    QVERIFY(rig.files.files.value(Path) == rig.content);
    if (expected == 1)
        QVERIFY(rig.most <= 2);  // one may be tried and closed again
    else
        QCOMPARE(rig.most, expected);
    if (!shaped)
        QCOMPARE(rig.transfer.connectionsOpen(), 0);
}

// Pause closes every connection and keeps the ranges with the file; Continue asks for the gaps
// only; Stop keeps the ranges too.
void TestConnections::pauseContinueStop()
{
    Rig rig(40 * MiB);
    rig.start();
    for (int i = 0; i < 200 && rig.most < 4; ++i)
        rig.tick();
    QCOMPARE(rig.most, 4);
    QVERIFY(rig.transfer.pause());
    QCOMPARE(rig.transfer.connectionsOpen(), 0);
    for (FakeConnection *c : rig.extras)
        QCOMPARE(c->State(), int(Connection::sckClosed));
    const QByteArray kept = rig.files.attributes.value(Path).ranges;
    QVERIFY2(kept.contains(','), kept.constData());
    const auto ranges = StoredRanges::fromText(kept, rig.content.size());
    QVERIFY(ranges);
    // What the attribute says is stored is the server's.
    for (const auto &r : ranges->ranges())
        QVERIFY(rig.files.files.value(Path).mid(r.begin, r.size()) == rig.content.mid(r.begin, r.size()));
    QCOMPARE(rig.transfer.bytesStored(), ranges->stored());
    const int sentBefore = int(rig.first.sent.size());
    QVERIFY(rig.transfer.continueDownload());
    rig.answer();
    QVERIFY(rig.first.sent.size() > sentBefore);
    QVERIFY(rig.first.sent.last().contains("Range: bytes=" + QByteArray::number(ranges->storedFromStart()) + "-"));
    // As many as helped before the pause, at once.
    for (int i = 0; i < 2; ++i)
        rig.tick();
    QCOMPARE(rig.transfer.connectionsOpen(), 4);
    for (int i = 0; i < 18; ++i)
        rig.tick();
    rig.transfer.stop();
    QCOMPARE(rig.transfer.connectionsOpen(), 0);
    QVERIFY(!rig.files.attributes.value(Path).ranges.isEmpty());
}

// The ranges were kept once a connection was added, which then proved another version: the
// download continued on its first connection alone still ends with a file that claims no gaps.
void TestConnections::continuedOnOneConnectionLeavesNoRanges()
{
    Rig rig(40 * MiB);
    rig.mode = Extra::OtherEtag;
    rig.start();
    for (int i = 0; i < 200 && rig.files.attributes.value(Path).ranges.isEmpty(); ++i)
        rig.tick();
    rig.tick();
    QVERIFY(!rig.extras.empty());
    QVERIFY(rig.transfer.pause());
    QVERIFY(!rig.files.attributes.value(Path).ranges.isEmpty());
    QVERIFY(rig.transfer.continueDownload());
    rig.answer();
    QVERIFY(rig.runUntil(Transfer::State::Completed));
    QVERIFY(rig.files.files.value(Path) == rig.content);
    QVERIFY2(rig.files.attributes.value(Path).ranges.isEmpty(), rig.files.attributes.value(Path).ranges.constData());
}

// One connection set, then eight: the connection added last that did not raise the rate goes,
// but not while it is the only one fetching, or the rest of its range would wait for nobody.
void TestConnections::lastFetcherStays()
{
    Rig rig(16 * MiB + 2931);
    rig.start();
    for (int i = 0; i < 16; ++i)
        rig.tick();
    rig.transfer.setMostConnections(1);
    for (int i = 0; i < 10; ++i)
        rig.tick();
    rig.transfer.setMostConnections(8);
    QVERIFY2(rig.runUntil(Transfer::State::Completed, 400), rig.files.attributes.value(Path).ranges.constData());
    QVERIFY(rig.files.files.value(Path) == rig.content);
}

// A program killed mid-download leaves its ranges with the file: the next run's Resume asks only
// for what is missing and ends with the server's file.
void TestConnections::killedRunContinuesTheGaps()
{
    MemoryFiles files;
    QByteArray content;
    {
        Rig rig(40 * MiB);
        rig.start();
        for (int i = 0; i < 200 && rig.most < 4; ++i)
            rig.tick();
        for (int i = 0; i < 10; ++i)
            rig.tick();
        QCOMPARE(rig.most, 4);
        files.files = rig.files.files;
        files.attributes = rig.files.attributes;
        content = rig.content;
        // The transfer goes with the program.
    }
    const QByteArray kept = files.attributes.value(Path).ranges;
    const auto ranges = StoredRanges::fromText(kept, content.size());
    QVERIFY2(ranges && ranges->ranges().size() > 1, kept.constData());
    Rig next(content.size());
    next.files.files = files.files;
    next.files.attributes = files.attributes;
    next.transfer.setMostConnections(1);
    QVERIFY(next.transfer.start(Url, Path, Transfer::Mode::Resume));
    next.answer();
    QVERIFY(next.first.sent.value(0).contains("Range: bytes=" + QByteArray::number(ranges->storedFromStart()) + "-"));
    QVERIFY(next.runUntil(Transfer::State::Completed));
    QVERIFY(next.files.files.value(Path) == content);
    // Only the gaps were sent, and one connection carried them.
    QVERIFY2(next.sent <= content.size() - ranges->stored() + 2 * 256 * 1024, QByteArray::number(next.sent).constData());
    QCOMPARE(next.most, 1);
    QVERIFY(next.files.attributes.value(Path).ranges.isEmpty());
}

void TestConnections::withoutAttributesOneConnection()
{
    Rig rig(40 * MiB);
    rig.files.attributesSupported = false;
    rig.start();
    QVERIFY(rig.runUntil(Transfer::State::Completed));
    QVERIFY(rig.files.files.value(Path) == rig.content);
    QVERIFY(rig.extras.empty());
    QCOMPARE(rig.most, 1);
}

// On a real file the SHA-256 is taken in order while the ranges close up, and the download is
// Completed only once the whole file matched what the link expects.
void TestConnections::digestOfTheWholeFile()
{
    QTemporaryDir dir;
    RigOf<FileService> rig(24 * MiB);
    rig.path = dir.filePath(QStringLiteral("file.bin"));
    const QByteArray sha256 = QCryptographicHash::hash(rig.content, QCryptographicHash::Sha256);
    rig.start({Digest{Digest::Algorithm::Sha256, sha256}});
    QSignalSpy checked(&rig.transfer, &Transfer::digestsChecked);
    for (int i = 0; i < 2000 && rig.transfer.state() != Transfer::State::Completed; ++i) {
        rig.tick();
        // The hasher works on a thread of its own.
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(rig.transfer.state(), Transfer::State::Completed);
    QCOMPARE(rig.most, 4);
    QVERIFY(TestFiles::readFile(rig.path) == rig.content);
    QCOMPARE(checked.size(), 1);
    QCOMPARE(rig.transfer.digests().mismatch(), QString());
    QVERIFY(FileAttributes::read(rig.path).ranges.isEmpty());
}

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"

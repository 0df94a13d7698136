#include <QTest>

#include "transfer/ConnectionGrowth.h"
#include "transfer/SegmentPlan.h"
#include "transfer/StoredRanges.h"

// How a download over several connections keeps what it stored, hands out ranges and decides
// how many connections help.
class TestSegments : public QObject
{
    Q_OBJECT
private slots:
    void storedRanges_data();
    void storedRanges();
    void rangesFromText_data();
    void rangesFromText();
    void plan();
    void piecesKeepTheStartGrowing();
    void growth_data();
    void growth();
};

namespace {

QString shown(const QList<StoredRanges::Range> &ranges)
{
    QStringList parts;
    for (const auto &r : ranges)
        parts << QStringLiteral("%1-%2").arg(r.begin).arg(r.end);
    return parts.join(QLatin1Char(' '));
}

}

void TestSegments::storedRanges_data()
{
    QTest::addColumn<QList<qint64>>("added");  // begin, end pairs
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("gapsOf100");
    QTest::addColumn<qint64>("fromStart");
    QTest::newRow("nothing") << QList<qint64>{} << "" << "0-100" << qint64(0);
    QTest::newRow("one from the start") << QList<qint64>{0, 40} << "0-40" << "40-100" << qint64(40);
    QTest::newRow("apart") << QList<qint64>{50, 60, 10, 20} << "10-20 50-60" << "0-10 20-50 60-100" << qint64(0);
    QTest::newRow("touching merge") << QList<qint64>{0, 10, 10, 20} << "0-20" << "20-100" << qint64(20);
    QTest::newRow("bridging three") << QList<qint64>{0, 10, 20, 30, 40, 50, 5, 45} << "0-50" << "50-100" << qint64(50);
    QTest::newRow("inside another") << QList<qint64>{10, 90, 20, 30} << "10-90" << "0-10 90-100" << qint64(0);
    QTest::newRow("empty ignored") << QList<qint64>{30, 30, 40, 35} << "" << "0-100" << qint64(0);
    QTest::newRow("whole") << QList<qint64>{50, 100, 0, 50} << "0-100" << "" << qint64(100);
}

void TestSegments::storedRanges()
{
    QFETCH(QList<qint64>, added);
    QFETCH(QString, ranges);
    QFETCH(QString, gapsOf100);
    QFETCH(qint64, fromStart);
    StoredRanges stored;
    for (qsizetype i = 0; i + 1 < added.size(); i += 2)
        stored.add(added[i], added[i + 1]);
    QCOMPARE(shown(stored.ranges()), ranges);
    QCOMPARE(shown(stored.gaps(100)), gapsOf100);
    QCOMPARE(stored.storedFromStart(), fromStart);
    QCOMPARE(stored.complete(100), gapsOf100.isEmpty());
    // What is kept beside the file reads back as it was.
    const auto back = StoredRanges::fromText(stored.toText(), 100);
    QVERIFY(back);
    QCOMPARE(back->ranges(), stored.ranges());
}

void TestSegments::rangesFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");  // the ranges, or "refused"
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("two") << QByteArray("0-9,20-29") << "0-10 20-30";
    QTest::newRow("last byte of the file") << QByteArray("99-99") << "99-100";
    QTest::newRow("past the end") << QByteArray("90-100") << "refused";
    QTest::newRow("out of order") << QByteArray("20-29,0-9") << "refused";
    QTest::newRow("touching") << QByteArray("0-9,10-19") << "refused";
    QTest::newRow("overlapping") << QByteArray("0-9,5-19") << "refused";
    QTest::newRow("backwards") << QByteArray("9-0") << "refused";
    QTest::newRow("signed") << QByteArray("+1-5") << "refused";
    QTest::newRow("blank") << QByteArray("0-9, 20-29") << "refused";
    QTest::newRow("no end") << QByteArray("0-") << "refused";
    QTest::newRow("huge") << QByteArray("0-99999999999999999999") << "refused";
    QByteArray many;
    for (int i = 0; i <= StoredRanges::MaximumRanges; ++i)
        many += (many.isEmpty() ? "" : ",") + QByteArray::number(2 * i) + '-' + QByteArray::number(2 * i);
    QTest::newRow("too many") << many << "refused";
}

void TestSegments::rangesFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const auto read = StoredRanges::fromText(text, 100000 / 1000);
    if (expected == QLatin1String("refused")) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QCOMPARE(shown(read->ranges()), expected);
}

// A whole download over three connections of unequal speed: every byte fetched once, and the
// fast ones take over the slow one's rest.
void TestSegments::plan()
{
    constexpr qint64 length = 64 * 1024 * 1024;
    constexpr qint64 piece = 1024 * 1024;
    StoredRanges before;
    before.add(0, 3 * piece);  // a part from an earlier run
    before.add(10 * piece, 11 * piece);
    SegmentPlan plan(length, before, piece);
    QCOMPARE(*plan.assign(0), (SegmentPlan::Range{11 * piece, length}));  // the largest gap
    QCOMPARE(*plan.assign(1), (SegmentPlan::Range{3 * piece, 10 * piece}));
    // Nothing unclaimed: the back half of the largest range being fetched.
    const qint64 middle = 11 * piece + (length - 11 * piece) / 2;
    QCOMPARE(*plan.assign(2), (SegmentPlan::Range{middle, length}));
    QCOMPARE(plan.endOf(0), middle);

    const QList<qint64> speeds{64 * 1024, 512 * 1024, 300 * 1024};
    qint64 fetched = before.stored();
    int steps = 0;
    while (!plan.complete() && ++steps < 100000) {
        for (int c = 0; c < 3; ++c) {
            if (!plan.fetching(c) && !plan.assign(c))
                continue;
            const qint64 kept = plan.store(c, std::min(speeds[c], plan.endOf(c) - plan.frontOf(c)));
            fetched += kept;
        }
    }
    QVERIFY(plan.complete());
    QCOMPARE(fetched, length);  // no byte twice
    QCOMPARE(plan.stored().storedFromStart(), length);
    QVERIFY2(steps < length / (64 * 1024 + 512 * 1024 + 300 * 1024) + 40, qPrintable(QString::number(steps)));

    // A connection that fails gives its rest back; one whose end moved back keeps only its own bytes.
    SegmentPlan two(8 * piece, {}, piece);
    QVERIFY(two.assign(0));
    QCOMPARE(two.store(0, piece), piece);
    QCOMPARE(*two.assign(1), (SegmentPlan::Range{piece + (7 * piece) / 2, 8 * piece}));
    QCOMPARE(two.store(0, 8 * piece), (7 * piece) / 2);  // past its new end: not its bytes
    QVERIFY(!two.fetching(0));
    two.release(1);
    QCOMPARE(*two.assign(0), (SegmentPlan::Range{piece + (7 * piece) / 2, 8 * piece}));
    // Too small to split: no third connection.
    SegmentPlan small(piece, {}, piece);
    QVERIFY(small.assign(0));
    QVERIFY(!small.assign(1));
}

// Given in pieces from the lowest gap, what is stored past the run from the start stays within a
// few pieces, so that the digest taken in order is ready soon after the last byte.
void TestSegments::piecesKeepTheStartGrowing()
{
    constexpr qint64 length = 256 * 1024 * 1024;
    constexpr qint64 piece = 8 * 1024 * 1024;
    SegmentPlan plan(length, {}, 1024 * 1024, piece);
    // The first connection fetches everything until others come.
    plan.claim(0, {0, length});
    QCOMPARE(plan.store(0, 1000), 1000);
    // The next keeps it to one piece, up to a whole mebibyte, and takes the one after it.
    QCOMPARE(*plan.assign(1), (SegmentPlan::Range{piece + 1024 * 1024, 2 * piece + 1024 * 1024}));
    QCOMPARE(plan.endOf(0), piece + 1024 * 1024);
    const QList<qint64> speeds{256 * 1024, 200 * 1024, 300 * 1024, 64 * 1024};
    qint64 fetched = 1000;
    qint64 furthestAhead = 0;
    int steps = 0;
    while (!plan.complete() && ++steps < 100000) {
        for (int c = 0; c < 4; ++c) {
            if (!plan.fetching(c) && !plan.assign(c))
                continue;
            fetched += plan.store(c, std::min(speeds[c], plan.endOf(c) - plan.frontOf(c)));
        }
        const StoredRanges &stored = plan.stored();
        const qint64 end = stored.ranges().isEmpty() ? 0 : stored.ranges().back().end;
        furthestAhead = std::max(furthestAhead, end - stored.storedFromStart());
    }
    QVERIFY(plan.complete());
    QCOMPARE(fetched, length);
    // Largest gaps first would leave up to three quarters of the file to hash after the last byte.
    QVERIFY2(furthestAhead <= 8 * piece, qPrintable(QString::number(furthestAhead)));
}

void TestSegments::growth_data()
{
    QTest::addColumn<double>("perConnection");  // bytes per second each connection is allowed
    QTest::addColumn<double>("line");  // bytes per second of the whole line
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("refuseFrom");  // the connection from which the server refuses; 0 none
    QTest::addColumn<double>("retryAfter");
    QTest::addColumn<int>("expected");  // connections open at the end
    constexpr double MB = 1024 * 1024;
    QTest::newRow("shaped streams") << 2 * MB << 1000 * MB << qint64(100 * MB) << 0 << 0.0 << 4;
    QTest::newRow("unshaped") << 200 * MB << 200 * MB << qint64(4096 * MB) << 0 << 0.0 << 1;
    QTest::newRow("line full at two and a half") << 2 * MB << 5 * MB << qint64(100 * MB) << 0 << 0.0 << 3;
    QTest::newRow("line full at one") << 2 * MB << 2 * MB << qint64(100 * MB) << 0 << 0.0 << 1;
    QTest::newRow("small file") << 1 * MB << 1000 * MB << qint64(3 * MB) << 0 << 0.0 << 1;
    QTest::newRow("quick to finish") << 10 * MB << 1000 * MB << qint64(15 * MB) << 0 << 0.0 << 1;
    QTest::newRow("two allowed") << 2 * MB << 1000 * MB << qint64(100 * MB) << 3 << 0.0 << 2;
    QTest::newRow("busy, then allowed") << 2 * MB << 1000 * MB << qint64(200 * MB) << 3 << 30.0 << 4;
}

void TestSegments::growth()
{
    QFETCH(double, perConnection);
    QFETCH(double, line);
    QFETCH(qint64, length);
    QFETCH(int, refuseFrom);
    QFETCH(double, retryAfter);
    QFETCH(int, expected);
    ConnectionGrowth growth;
    int open = 1;
    double stored = 0;
    bool refusedOnce = false;
    double refusedAt = -1;
    constexpr double step = 0.1;
    for (double now = 0; stored < length && now < 600; now += step) {
        stored = std::min<double>(length, stored + std::min(open * perConnection, line) * step);
        growth.measured(now, qint64(stored));
        bool another = growth.worthAnother(now, open, length - qint64(stored));
        if (growth.takeSuperfluous())
            --open;
        // A batch: the rest added at once.
        while (another && open + 1 < 4 && !(refuseFrom > 0 && open + 1 >= refuseFrom && !refusedOnce)) {
            ++open;
            growth.added(now);
            another = growth.worthAnother(now, open, length - qint64(stored));
        }
        if (!another)
            continue;
        if (refuseFrom > 0 && open + 1 >= refuseFrom && !refusedOnce) {
            refusedOnce = true;
            refusedAt = now;
            growth.refused(now, open, retryAfter);
            continue;
        }
        if (refusedAt >= 0 && retryAfter > 0)
            QVERIFY2(now >= refusedAt + retryAfter, "added before the Retry-After passed");
        ++open;
        growth.added(now);
    }
    QCOMPARE(open, expected);
}

QTEST_GUILESS_MAIN(TestSegments)
#include "tst_segments.moc"

/*
 * Tests the chunked body decoder against a table of wire texts and the result, data, trailer and
 * length each must give. decode() runs a row through feed() several times with different cuts;
 * each run gets a new decoder and returns an Outcome, so the runs share nothing.
 * nothingAfterRefusal() instead keeps one decoder and feeds it again after an error.
 */
#include <QTest>

#include "transfer/ChunkedBody.h"

// Wire texts of chunked bodies, fed whole, cut in two at every position and fed a byte at a time:
// the decoded bytes, the end and the refusals never depend on where the pieces were cut.
class TestChunkedBody : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void nothingAfterRefusal();
};

// Lets Result be a column type of the test table. The macro has to stand at global scope, so it
// comes before the unnamed namespace.
Q_DECLARE_METATYPE(ChunkedBody::Result)

namespace {

using Result = ChunkedBody::Result;

struct Outcome
{
    Result result = Result::More;
    QByteArray data;
    QByteArray trailer;
    qsizetype taken = 0;  // wire bytes read in all
    bool allTaken = true;  // each piece before the end was read whole
};

// Feeds the pieces in order, as long as the body goes on.
Outcome feed(const QByteArray &wire, const QList<qsizetype> &cuts)
{
    ChunkedBody body;
    Outcome o;
    qsizetype from = 0;
    // Each entry is the offset where a piece ends, so cuts must be in ascending order. For 11 wire
    // bytes, {4} gives the pieces 0 to 4 and 4 to 11, and {} gives one piece. A cut at 0 or at the
    // full size adds an empty piece.
    QList<qsizetype> ends = cuts;
    ends.append(wire.size());
    for (qsizetype end : ends) {
        // Starting at -1 makes a decoder that leaves taken unset fail the allTaken check.
        qsizetype taken = -1;
        o.result = body.feed(QByteArrayView(wire).sliced(from, end - from), &o.data, &taken);
        o.taken += taken;
        if (o.result != Result::More)
            break;
        // Reached only while the body goes on. A piece in which it ends or is refused may rightly
        // be left partly unread, so it is not held to this rule.
        o.allTaken = o.allTaken && taken == end - from;
        from = end;
    }
    o.trailer = body.trailer();
    return o;
}

// The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes: byte 0 is 0
// but byte 256 is 1. Lost or repeated stretches therefore show in the comparison.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

}

void TestChunkedBody::decode_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<Result>("result");
    QTest::addColumn<QByteArray>("data");  // decoded; for a refusal, what came before it
    QTest::addColumn<qsizetype>("taken");  // -1: the whole wire text
    QTest::addColumn<QByteArray>("trailer");  // the trailer fields read

    const auto row = [](const char *name, const QByteArray &wire, Result result, const QByteArray &data,
                        qsizetype taken = -1, const QByteArray &trailer = {}) {
        QTest::newRow(name) << wire << result << data << taken << trailer;
    };
    // 0x1f is 31 bytes, the size that the rows below write as both 1F and 1f.
    const QByteArray hexDigits = pattern(0x1f);
    const QByteArray mib = pattern(1024 * 1024);

    row("one byte", "1\r\na\r\n0\r\n\r\n", Result::End, "a");
    row("sizes in both cases of hex", "a\r\n0123456789\r\n1F\r\n" + hexDigits + "\r\n1f\r\n" + hexDigits + "\r\n0\r\n\r\n",
        Result::End, "0123456789" + hexDigits + hexDigits);
    row("1 MiB chunk", "100000\r\n" + mib + "\r\n0\r\n\r\n", Result::End, mib);
    // The last chunk is known by its value being zero, not by the single digit 0.
    row("leading zeros", "0005\r\nhello\r\n000\r\n\r\n", Result::End, "hello");
    row("extensions ignored", "5;name=value\r\nhello\r\n5 ; a ; b=\"q;\\\"x\"\r\nworld\r\n0;last\r\n\r\n",
        Result::End, "helloworld");
    row("blanks after the size", "5 \t\r\nhello\r\n0\r\n\r\n", Result::End, "hello");
    row("trailers", "5\r\nhello\r\n0\r\nRepr-Digest: sha-256=:abc:\r\nX-Other: y\r\n\r\n", Result::End, "hello", -1,
        "Repr-Digest: sha-256=:abc:\r\nX-Other: y\r\n");
    row("empty body", "0\r\n\r\n", Result::End, "");
    // The body ends after 3 + 3 + 3 + 2 = 11 bytes. What follows belongs to the next answer and
    // must be left to the caller.
    row("bytes after the last chunk", "1\r\na\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", Result::End, "a", 11);
    // This is 2^63 - 1, the largest signed 64-bit value. Data is handed out as it arrives, so both
    // bytes are there although the chunk is far from complete.
    row("largest size", "7fffffffffffffff\r\nab", Result::More, "ab");

    row("cut inside a size line", "5\r\nhello\r\n1", Result::More, "hello");
    row("cut inside an extension", "5;n=", Result::More, "");
    row("cut inside data", "5\r\nhel", Result::More, "hel");
    row("cut between data and its CR LF", "5\r\nhello\r", Result::More, "hello");
    // The zero size line does not end the body; the empty line after the trailer fields does.
    row("cut after the last chunk's size", "5\r\nhello\r\n0\r\n", Result::More, "hello");
    // An unfinished trailer line is already part of trailer().
    row("cut inside a trailer", "0\r\nA: 1\r\nDigest: x", Result::More, "", -1, "A: 1\r\nDigest: x");

    // 2^63 is the first size that no longer fits a signed 64-bit number.
    row("size over 63 bits", "8000000000000000\r\n", Result::Refused, "");
    // This is 2^64, which would wrap to 0 in 64 bits and pass for the last chunk.
    row("size of 17 digits", "10000000000000000\r\n", Result::Refused, "");
    row("size not hex", "5\r\nhello\r\ng\r\n", Result::Refused, "hello");
    row("size with 0x", "0x5\r\nhello\r\n", Result::Refused, "");
    row("negative size", "-1\r\n", Result::Refused, "");
    row("no size", "\r\nhello\r\n", Result::Refused, "");
    row("blank before the size", " 5\r\nhello\r\n", Result::Refused, "");
    row("size, blank, more digits", "5 1\r\nhello\r\n", Result::Refused, "");
    row("size line ended by LF alone", "5\nhello\r\n0\r\n\r\n", Result::Refused, "");
    row("size line ended by CR alone", "5\rhello\r\n", Result::Refused, "");
    // The five bytes are delivered before the sixth, a 0 where CR belongs, causes the refusal.
    // Data decoded before an error therefore stays with the caller.
    row("data without CR LF", "5\r\nhello0\r\n\r\n", Result::Refused, "hello");
    row("data ended by LF alone", "5\r\nhello\n0\r\n\r\n", Result::Refused, "hello");
    row("more data than its size", "3\r\nhello\r\n0\r\n\r\n", Result::Refused, "hel");
    row("trailer ended by LF alone", "0\r\nX: y\n\r\n", Result::Refused, "");
    row("last line ended by CR alone", "0\r\n\rX", Result::Refused, "");
    // The extension alone is one byte over the limit, so the line is too long however its other
    // bytes are counted.
    row("extension too long", "1;" + QByteArray(ChunkedBody::MaxLine + 1, 'x') + "\r\na\r\n", Result::Refused, "");
}

void TestChunkedBody::decode()
{
    QFETCH(QByteArray, wire);
    QFETCH(Result, result);
    QFETCH(QByteArray, data);
    QFETCH(qsizetype, taken);
    QFETCH(QByteArray, trailer);
    // In the table -1 stands for the whole text. From here on it means that the count is not
    // compared, which the next step uses for refusals.
    if (taken < 0)
        taken = wire.size();
    if (result == Result::Refused)
        taken = -1;  // not looked at

    // QVERIFY2 returns from this lambda only, not from decode(). Each call is therefore followed
    // by a look at currentTestFailed(), or the loop would go on after a failure.
    const auto check = [&](const Outcome &o, const QByteArray &how) {
        QVERIFY2(o.result == result, how.constData());
        QVERIFY2(o.allTaken, how.constData());
        QVERIFY2(o.data == data, how.constData());
        if (result != Result::Refused)
            QVERIFY2(o.trailer == trailer, how.constData());
        if (taken >= 0)
            QVERIFY2(o.taken == taken, how.constData());
    };
    check(feed(wire, {}), "whole");
    if (QTest::currentTestFailed())
        return;
    // Every cut position of a long text would take minutes; its size line, the ends of its data
    // and a sample of the middle show the same.
    const qsizetype edge = wire.size() <= 4096 ? wire.size() : 64;
    for (qsizetype at = 0; at <= wire.size(); at += (at < edge || at >= wire.size() - edge) ? 1 : 4093) {
        check(feed(wire, {at}), "cut at " + QByteArray::number(at));
        if (QTest::currentTestFailed())
            return;
    }
    if (wire.size() <= 4096) {
        // feed() adds the last end itself, so the cuts stop one short: the five bytes of an empty
        // body get the cuts 1, 2, 3 and 4.
        QList<qsizetype> everyByte;
        for (qsizetype at = 1; at < wire.size(); ++at)
            everyByte.append(at);
        check(feed(wire, everyByte), "a byte at a time");
    }
}

// A refused body stays refused: nothing that comes later is decoded.
void TestChunkedBody::nothingAfterRefusal()
{
    ChunkedBody body;
    QByteArray data;
    QCOMPARE(body.feed("3\r\nabc\r\nzz\r\n", &data), Result::Refused);
    QVERIFY(body.refused());
    QVERIFY(!body.error().isEmpty());
    QCOMPARE(data, QByteArray("abc"));
    // Alone this text would be a complete body holding "d". The same decoder must still refuse it
    // and leave data untouched.
    QCOMPARE(body.feed("1\r\nd\r\n0\r\n\r\n", &data), Result::Refused);
    QCOMPARE(data, QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TestChunkedBody)
#include "tst_chunkedbody.moc"

#include <QTest>

#include "transfer/FileValidators.h"
#include "transfer/Request.h"

class TestFileValidators : public QObject
{
    Q_OBJECT
private slots:
    void fromHeader_data();
    void fromHeader();
    void contradictedBy_data();
    void contradictedBy();
    void continuationRequest_data();
    void continuationRequest();
};

void TestFileValidators::fromHeader_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<QByteArray>("ifRange");

    const QByteArray date = "Tue, 22 Dec 2026 06:00:00 GMT";
    QTest::newRow("strong ETag and date") << "ETag: \"abc\"\r\nLast-Modified: " + date
                                          << QByteArray("\"abc\"") << date << QByteArray("\"abc\"");
    QTest::newRow("weak ETag: the date beside it validates nothing either")
        << "ETag: W/\"abc\"\r\nLast-Modified: " + date << QByteArray("W/\"abc\"") << date << QByteArray();
    QTest::newRow("weak ETag alone validates nothing")
        << QByteArray("etag:W/\"abc\"") << QByteArray("W/\"abc\"") << QByteArray() << QByteArray();
    QTest::newRow("date alone") << "last-modified:   " + date << QByteArray() << date << date;
    QTest::newRow("none") << QByteArray("Content-Length: 5") << QByteArray() << QByteArray()
                          << QByteArray();
    QTest::newRow("empty tag") << QByteArray("ETag: \"\"") << QByteArray("\"\"") << QByteArray()
                               << QByteArray("\"\"");
    // A value that is not an entity tag cannot be sent back or compared.
    for (const char *bad : {"abc", "\"abc", "\"a\"b\"", "W/abc", "\"a b\"", "w/\"abc\"", "\"a\rX: 1\""})
        QTest::addRow("malformed ETag %s", bad)
            << "ETag: " + QByteArray(bad) + "\r\nLast-Modified: " + date << QByteArray() << date << date;
    QTest::newRow("date with a control character")
        << QByteArray("Last-Modified: Tue,\r 22 Dec") << QByteArray() << QByteArray() << QByteArray();
}

void TestFileValidators::fromHeader()
{
    QFETCH(QByteArray, fields);
    const FileValidators v = FileValidators::fromHeader("HTTP/1.1 200 OK\r\n" + fields);
    QTEST(v.etag, "etag");
    QTEST(v.lastModified, "lastModified");
    QTEST(v.ifRange(), "ifRange");
}

void TestFileValidators::contradictedBy_data()
{
    QTest::addColumn<QByteArray>("keptEtag");
    QTest::addColumn<QByteArray>("keptDate");
    QTest::addColumn<QByteArray>("answerEtag");
    QTest::addColumn<QByteArray>("answerDate");
    QTest::addColumn<bool>("contradicted");

    const QByteArray monday = "Mon, 21 Dec 2026 06:00:00 GMT", tuesday = "Tue, 22 Dec 2026 06:00:00 GMT";
    auto add = [](const char *name, QByteArray ke, QByteArray kd, QByteArray ae, QByteArray ad, bool c) {
        QTest::newRow(name) << ke << kd << ae << ad << c;
    };
    add("same strong ETag", "\"a\"", monday, "\"a\"", monday, false);
    add("new ETag", "\"a\"", monday, "\"b\"", monday, true);
    add("the ETag decides over the date", "\"a\"", monday, "\"a\"", tuesday, false);
    add("strong kept, weakened in the answer", "\"a\"", {}, "W/\"a\"", {}, true);
    add("weak kept, same tag", "W/\"a\"", {}, "W/\"a\"", {}, false);
    add("weak kept, strong same tag", "W/\"a\"", {}, "\"a\"", {}, false);
    add("weak kept, new weak tag", "W/\"a\"", {}, "W/\"b\"", {}, true);
    add("no ETag in the answer: the date decides", "\"a\"", monday, {}, tuesday, true);
    add("no ETag kept: the date decides", {}, monday, "\"a\"", tuesday, true);
    add("same date", {}, monday, {}, monday, false);
    add("answer says nothing", "\"a\"", monday, {}, {}, false);
    add("nothing kept", {}, {}, "\"b\"", tuesday, false);
}

void TestFileValidators::contradictedBy()
{
    QFETCH(QByteArray, keptEtag);
    QFETCH(QByteArray, keptDate);
    QFETCH(QByteArray, answerEtag);
    QFETCH(QByteArray, answerDate);
    const FileValidators kept = FileValidators::checked(keptEtag, keptDate, 10);
    const FileValidators answer = FileValidators::checked(answerEtag, answerDate, -1);
    QTEST(kept.contradictedBy(answer), "contradicted");
}

void TestFileValidators::continuationRequest_data()
{
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<QByteArray>("ifRange");
    QTest::addColumn<QByteArray>("lines");  // between Accept and User-Agent

    QTest::newRow("continuation with an ETag")
        << true << QByteArray("\"5f3a-1c\"") << QByteArray("Range: bytes=512-\r\nIf-Range: \"5f3a-1c\"\r\n");
    QTest::newRow("continuation with a date")
        << true << QByteArray("Tue, 22 Dec 2026 06:00:00 GMT")
        << QByteArray("Range: bytes=512-\r\nIf-Range: Tue, 22 Dec 2026 06:00:00 GMT\r\n");
    QTest::newRow("continuation without a validator") << true << QByteArray() << QByteArray("Range: bytes=512-\r\n");
    QTest::newRow("a new file sends no If-Range") << false << QByteArray("\"a\"") << QByteArray();
    QTest::newRow("a value that would add a line is not sent")
        << true << QByteArray("\"a\"\r\nX-Evil: 1") << QByteArray("Range: bytes=512-\r\n");
}

void TestFileValidators::continuationRequest()
{
    QFETCH(bool, resuming);
    QFETCH(QByteArray, ifRange);
    ummmmm::DownloadTarget target;
    target.FullURL = QStringLiteral("http://h:8081/f.bin");
    target.HostName = QStringLiteral("h:8081");
    target.Resuming = resuming;
    target.ResumeOffset = 512;
    QFETCH(QByteArray, lines);
    QCOMPARE(Request::Compose(target, ifRange),
             "GET /f.bin HTTP/1.1\r\nHost: h:8081\r\nAccept: *.*, */*\r\n" + lines
                 + "User-Agent: Quorvel Software Downloader\r\nReferer: h:8081\r\nConnection: keep-alive\r\n\r\n");
}

QTEST_GUILESS_MAIN(TestFileValidators)
#include "tst_filevalidators.moc"

/*
 * Runs RetryPolicy through tables of cases: which HTTP statuses are worth another attempt, how the
 * waits grow, when arriving bytes clear the count of failures, and how a Retry-After value is read
 * and then applied. Each test is a pair of slots, where the _data slot fills the rows and QtTest
 * calls the other slot once for each row. The policy gets its jitter from a function handed to it
 * and its times as plain numbers, so a row with a 60 s wait takes no real time. The order of calls
 * matters, because each failure reported moves the policy one step further.
 */
#include <QTest>

#include "transfer/RetryPolicy.h"

using Reason = RetryPolicy::Reason;
// QtTest keeps the cells of a table in QVariant, so the optional has to be known to the meta-type
// system before a column can hold it.
Q_DECLARE_METATYPE(std::optional<double>)

class TestRetryPolicy : public QObject
{
    Q_OBJECT
private slots:
    void statuses_data();
    void statuses();
    void waits_data();
    void waits();
    void progressStartsTheCountAgain_data();
    void progressStartsTheCountAgain();
    void retryAfter_data();
    void retryAfter();
    void serverWait_data();
    void serverWait();
};

void TestRetryPolicy::statuses_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Reason>("reason");
    // These two are kept apart from the other retried codes because a Retry-After counts for
    // ServerBusy alone, as serverWait shows.
    for (int code : {429, 503})
        QTest::addRow("%d", code) << code << Reason::ServerBusy;
    for (int code : {408, 500, 502, 504})
        QTest::addRow("%d", code) << code << Reason::ServerTrouble;
    // The other refusals stand: asking again gets the same answer.
    for (int code : {200, 206, 301, 400, 401, 403, 404, 407, 410, 416, 501, 505})
        QTest::addRow("%d", code) << code << Reason::Final;
}

void TestRetryPolicy::statuses()
{
    QFETCH(int, code);
    QFETCH(Reason, reason);
    QCOMPARE(RetryPolicy::forStatus(code), reason);
    // The reason from the mapping is fed back into retries(), so both functions must agree: 502
    // gives ServerTrouble and true, 404 gives Final and false.
    QCOMPARE(RetryPolicy::retries(RetryPolicy::forStatus(code)), reason != Reason::Final);
}

void TestRetryPolicy::waits_data()
{
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<QList<double>>("waits");  // before attempts 2, 3, ...; the attempt after the last fails

    // The wait doubles from 1 s; after 32 would come 64, which is cut to 60 and stays there.
    const QList<double> plain{1, 2, 4, 8, 16, 32, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
    QList<double> longer, shorter;
    for (double w : plain) {
        // The cap applies after the lengthening: 32 s becomes 38.4 s, but 60 s would become 72 s
        // and is cut back to 60.
        longer += std::min(w * 1.2, 60.0);
        // The cap also applies before the shortening: the long steps give 60 * 0.8 = 48 s, where
        // an uncapped 64 would give 51.2 s.
        shorter += w * 0.8;
    }
    QTest::newRow("cut, no jitter") << Reason::Cut << 0.0 << plain;
    QTest::newRow("cut, 20% longer, never past 60 s") << Reason::Cut << 1.0 << longer;
    QTest::newRow("cut, 20% shorter") << Reason::Cut << -1.0 << shorter;
    // A draw of 7 must be limited to 1, so the first wait is 1.2 s and not 1 + 0.2 * 7 = 2.4 s.
    QTest::newRow("a draw past the range counts as its end") << Reason::Cut << 7.0 << longer;
    for (Reason r : {Reason::Stalled, Reason::Refused, Reason::Unresolved, Reason::TimedOut,
                     Reason::ServerBusy, Reason::ServerTrouble})
        QTest::addRow("reason %d", int(r)) << r << 0.0 << plain;
    // With no waits listed the loop in waits() is skipped, and the very first failure must already
    // end the retries.
    QTest::newRow("final") << Reason::Final << 0.0 << QList<double>{};
}

// Twenty attempts in a row without progress, the first connection among them: nineteen waits.
void TestRetryPolicy::waits()
{
    QFETCH(Reason, reason);
    QFETCH(double, jitter);
    QFETCH(QList<double>, waits);
    RetryPolicy policy([jitter] { return jitter; });
    for (int i = 0; i < waits.size(); ++i) {
        const RetryPolicy::Decision d = policy.attemptFailed(reason);
        QVERIFY2(d.retry, qPrintable(QString::number(i)));
        // The decision names the attempt to come: the first failure, at i = 0, announces attempt
        // 2.
        QCOMPARE(d.attempt, i + 2);
        // The products with 0.8 and 1.2 are not exact in binary, hence a relative comparison. That
        // works because no expected wait is zero.
        QVERIFY2(qFuzzyCompare(d.wait, waits.at(i)), qPrintable(QStringLiteral("%1: %2").arg(i).arg(d.wait)));
    }
    const RetryPolicy::Decision last = policy.attemptFailed(reason);
    QVERIFY(!last.retry);
    // The failure that ended the retries is counted too: 19 waits make 20 failures.
    QCOMPARE(policy.failures(), waits.size() + 1);
    policy.reset();
    QCOMPARE(policy.failures(), 0);
}

void TestRetryPolicy::progressStartsTheCountAgain_data()
{
    QTest::addColumn<QList<qint64>>("bytes");     // arriving one second apart, from the body's start
    QTest::addColumn<bool>("startsAgain");

    QTest::newRow("1 MiB at once") << QList<qint64>{RetryPolicy::ProgressBytes} << true;
    // Pieces add up, and reaching the limit exactly is enough.
    QTest::newRow("1 MiB in pieces") << QList<qint64>{512 * 1024, 512 * 1024} << true;
    QTest::newRow("one byte short of 1 MiB") << QList<qint64>{RetryPolicy::ProgressBytes - 1} << false;
    // Eleven pieces one second apart: the last arrives 10 s after the body's start. Without it the
    // last arrives at 9 s, and the 100 bytes are far too few to count by size.
    QList<qint64> trickle(11, 10);
    QTest::newRow("a trickle for 10 s") << trickle << true;
    trickle.removeLast();
    QTest::newRow("a trickle for 9 s") << trickle << false;
    QTest::newRow("nothing") << QList<qint64>{} << false;
}

void TestRetryPolicy::progressStartsTheCountAgain()
{
    QFETCH(QList<qint64>, bytes);
    QFETCH(bool, startsAgain);
    RetryPolicy policy([] { return 0.0; });
    // Five failures use up the waits 1, 2, 4, 8 and 16 s, so the sixth waits 32 s unless the count
    // was cleared, when it waits 1 s.
    for (int i = 0; i < 5; ++i)
        policy.attemptFailed(Reason::Cut);
    double now = 100;
    policy.bodyStarted(now);
    for (qint64 b : bytes) {
        policy.bodyArrived(b, now);
        now += 1;
    }
    QCOMPARE(policy.failures(), startsAgain ? 0 : 5);
    const RetryPolicy::Decision next = policy.attemptFailed(Reason::Cut);
    QCOMPARE(next.wait, startsAgain ? 1.0 : 32.0);
    // What the next connection brings counts from its own start.
    policy.bodyStarted(now + 100);
    // One byte is enough to reveal a carried-over total: in the row one byte short it would
    // complete the 1 MiB, and measured from the first body's start the 10 s would long be over.
    // The count must stay at 5 + 1 or 0 + 1.
    policy.bodyArrived(1, now + 105);
    QCOMPARE(policy.failures(), startsAgain ? 1 : 6);
}

void TestRetryPolicy::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("date");  // the answer's Date field
    QTest::addColumn<std::optional<double>>("seconds");

    // An empty optional means the value was not understood, which differs from a wait of zero.
    const std::optional<double> none;
    QTest::newRow("seconds") << QByteArray("120") << QByteArray() << std::optional<double>(120);
    QTest::newRow("zero") << QByteArray("0") << QByteArray() << std::optional<double>(0);
    QTest::newRow("blanks around") << QByteArray(" 5 ") << QByteArray() << std::optional<double>(5);
    // Forty digits overflow qint64; the result stays at its maximum rather than being rejected.
    QTest::newRow("endless digits") << QByteArray(40, '9') << QByteArray()
                                    << std::optional<double>(double(std::numeric_limits<qint64>::max()));
    QTest::newRow("negative") << QByteArray("-5") << QByteArray() << none;
    QTest::newRow("fraction") << QByteArray("1.5") << QByteArray() << none;
    QTest::newRow("empty") << QByteArray() << QByteArray() << none;
    QTest::newRow("words") << QByteArray("soon") << QByteArray() << none;
    // Against the server's clock where it says what time it is.
    QTest::newRow("date, server's Date") << QByteArray("Fri, 25 Dec 2026 08:01:30 GMT")
                                         << QByteArray("Fri, 25 Dec 2026 08:00:00 GMT") << std::optional<double>(90);
    QTest::newRow("date, no Date: our clock") << QByteArray("Fri, 25 Dec 2026 08:00:45 GMT") << QByteArray()
                                              << std::optional<double>(45);
    QTest::newRow("date, unreadable Date: our clock") << QByteArray("Fri, 25 Dec 2026 08:00:45 GMT")
                                                      << QByteArray("yesterday") << std::optional<double>(45);
    QTest::newRow("RFC 850 date") << QByteArray("Friday, 25-Dec-26 08:00:10 GMT") << QByteArray()
                                  << std::optional<double>(10);
    QTest::newRow("asctime date") << QByteArray("Fri Dec 25 08:00:07 2026") << QByteArray()
                                  << std::optional<double>(7);
    // This format pads a one-digit day with a second blank, which the parser must accept.
    QTest::newRow("asctime date, one-digit day") << QByteArray("Sat Dec  5 08:00:00 2026")
                                                 << QByteArray("Sat, 05 Dec 2026 07:59:00 GMT")
                                                 << std::optional<double>(60);
    // An hour in the past gives 0, not -3600.
    QTest::newRow("date past") << QByteArray("Fri, 25 Dec 2026 07:00:00 GMT") << QByteArray()
                               << std::optional<double>(0);
    QTest::newRow("date with another zone") << QByteArray("Fri, 25 Dec 2026 08:00:45 +0100") << QByteArray()
                                            << none;
}

void TestRetryPolicy::retryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, date);
    // This is "our clock" in the rows without a readable Date: 08:00:45 is then 45 s away.
    const QDateTime now(QDate(2026, 12, 25), QTime(8, 0), Qt::UTC);
    QTEST(RetryPolicy::parseRetryAfter(value, date, now), "seconds");
}

void TestRetryPolicy::serverWait_data()
{
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<std::optional<double>>("retryAfter");
    QTest::addColumn<double>("wait");

    QTest::newRow("busy, 30 s") << Reason::ServerBusy << std::optional<double>(30) << 30.0;
    QTest::newRow("busy, 2 hours: 10 minutes") << Reason::ServerBusy << std::optional<double>(7200) << 600.0;
    // Zero replaces the 4 s backoff but is raised to 1 s, so the server is not asked again at
    // once.
    QTest::newRow("busy, now: the first step") << Reason::ServerBusy << std::optional<double>(0) << 1.0;
    QTest::newRow("busy, none: the backoff") << Reason::ServerBusy << std::optional<double>() << 4.0;
    // Only 429 and 503 carry a wait the server means.
    QTest::newRow("trouble, 30 s: the backoff") << Reason::ServerTrouble << std::optional<double>(30) << 4.0;
}

// The third attempt fails: the backoff would wait 4 s.
void TestRetryPolicy::serverWait()
{
    QFETCH(Reason, reason);
    QFETCH(std::optional<double>, retryAfter);
    RetryPolicy policy([] { return 0.0; });
    policy.attemptFailed(Reason::Cut);
    policy.attemptFailed(Reason::Cut);
    // The reason changes on the third failure, yet the count runs on across reasons.
    const RetryPolicy::Decision d = policy.attemptFailed(reason, retryAfter);
    QVERIFY(d.retry);
    QCOMPARE(d.attempt, 4);
    QTEST(d.wait, "wait");
}

// No window is needed, so the main function creates a plain QCoreApplication. The class sits in a
// .cpp file, so its moc output has to be included here.
QTEST_GUILESS_MAIN(TestRetryPolicy)
#include "tst_retrypolicy.moc"

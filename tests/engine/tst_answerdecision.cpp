/*
 * Checks AnswerDecision::Decide as a table: each row gives the header of an HTTP answer and the
 * context of the request, and names the kind of decision expected and its detail. The contexts
 * come from small builders for a fresh download, a continued one and one through a proxy. decide()
 * runs once for each row and compares the detail as one line of text, which whatMatters() makes
 * from the fields that belong to the decision's kind. No server or connection takes part.
 */
#include <QTest>

#include "transfer/AnswerDecision.h"

using Kind = AnswerDecision::Kind;
using Context = AnswerDecision::Context;
// Lets QTest store these types in the table's columns and fetch them by type; it must stand before
// their first use there.
Q_DECLARE_METATYPE(AnswerDecision::Kind)
Q_DECLARE_METATYPE(AnswerDecision::Context)

namespace {

const QString FileUrl = QStringLiteral("http://example.org/file.bin");

// The clock is a fixed moment, so that no result can change with the day the test runs.
Context fresh(const QString &url = FileUrl)
{
    Context context;
    context.hopUrl = url;
    context.now = QDateTime(QDate(2026, 1, 4), QTime(12, 0), Qt::UTC);
    return context;
}

// A part of `part` bytes of the ten-byte version "v1".
Context continuing(qint64 part, bool ifRange, bool ownAttempt = false)
{
    // The kept version is always "v1" of 10 bytes, whatever the part: continuing(4, ...) holds
    // bytes 0 to 3 and asks from offset 4, while continuing(10, ...) already holds the whole file.
    // ownAttempt separates the program's own new try from a continuation the user asked for.
    Context context = fresh();
    context.resuming = true;
    context.resumeOffset = part;
    context.sentIfRange = ifRange;
    context.ownAttempt = ownAttempt;
    context.kept.etag = "\"v1\"";
    context.kept.completeLength = 10;
    return context;
}

// The URL's scheme matters here: http requests are answered through the proxy itself, https ones
// through its tunnel.
Context throughProxy(const QString &url)
{
    Context context = fresh(url);
    context.httpProxy = true;
    return context;
}

// An unknown size becomes "?", so that it cannot pass for a size of 0.
QString sizeText(const std::optional<qint64> &size)
{
    return size ? QString::number(*size) : QStringLiteral("?");
}

// The field of the decision that its kind acts on.
QString whatMatters(const AnswerDecision &decision)
{
    // There is no default case, so a compiler that checks enum switches can point out a new kind
    // left out here. A value that matches no case gives an empty text.
    switch (decision.kind) {
    case Kind::Challenge:
        return (decision.proxy ? QStringLiteral("proxy: ") : QStringLiteral("server: "))
               + QString::fromLatin1(decision.challenges.join(" | "));
    case Kind::Redirect:
        return decision.url;
    case Kind::Retry:
        return (decision.retryReason == RetryPolicy::Reason::ServerBusy ? QStringLiteral("busy") : QStringLiteral("trouble"))
               + (decision.retryAfter ? QStringLiteral(" after %1").arg(*decision.retryAfter) : QString());
    case Kind::Refuse:
        switch (decision.refusal) {
        case AnswerDecision::Refusal::ServerError:
            return QStringLiteral("server error");
        case AnswerDecision::Refusal::ResumeRefused:
            return QStringLiteral("resume refused");
        case AnswerDecision::Refusal::ChangedOnServer:
            return QStringLiteral("changed on server");
        }
        break;
    case Kind::AlreadyComplete:
        return QStringLiteral("total %1").arg(sizeText(decision.totalSize));
    case Kind::Accept:
        return QStringLiteral("total %1, end %2%3%4")
            .arg(sizeText(decision.totalSize), sizeText(decision.bodyEnd),
                 decision.chunked ? QStringLiteral(", chunked") : QString(),
                 decision.offersRanges ? QStringLiteral(", ranges") : QString());
    case Kind::AcceptNewVersion:
        return QStringLiteral("total %1, %2").arg(sizeText(decision.totalSize), QString::fromLatin1(decision.answered.etag));
    case Kind::StartOver:
        return QStringLiteral("total %1, past %2").arg(sizeText(decision.totalSize)).arg(decision.past);
    }
    return {};
}

}

class TestAnswerDecision : public QObject
{
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
};

void TestAnswerDecision::decide_data()
{
    // Rows must fill the columns in this order and with exactly these types. A bare string literal
    // is stored as a QString, which suits "detail"; a header given as a literal has to be wrapped
    // in QByteArray.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<Context>("context");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("detail");

    // These headers end without a line break, so a row adds a field by appending "\r\n" and the
    // field.
    const QByteArray whole = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: \"v1\"";
    const QByteArray wholeOther = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nETag: \"v2\"";
    // Fits continuing(4, ...): positions 4 to 9 inclusive are 6 bytes, the last of 10.
    const QByteArray rest = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\nContent-Length: 6";
    const QByteArray challenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"files\"";

    QTest::newRow("a whole answer") << whole + "\r\nAccept-Ranges: bytes" << fresh() << Kind::Accept
                                    << "total 10, end 10, ranges";
    QTest::newRow("chunks without length") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") << fresh()
                                           << Kind::Accept << "total ?, end ?, chunked";
    // The end is a position in the file, not the length of the body: 4 kept bytes and 6 sent ones
    // give 10. The 206 alone shows that ranges are offered, as there is no Accept-Ranges field.
    QTest::newRow("the rest of the kept version") << rest + "\r\nETag: \"v1\"" << continuing(4, true) << Kind::Accept
                                                  << "total 10, end 10, ranges";
    // No ETag is sent, so only the total gives the other file away: 12 against the 10 kept.
    QTest::newRow("a part of a file of another length")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-11/12\r\nContent-Length: 8")
        << continuing(4, true) << Kind::Refuse << "resume refused";
    // Here the lengths agree and only the ETag differs, which gives a refusal of its own.
    QTest::newRow("a part of another version") << rest + "\r\nETag: \"v2\"" << continuing(4, false) << Kind::Refuse
                                               << "changed on server";
    // The part holds all 10 bytes, so a range from offset 10 cannot be satisfied, and the 416
    // confirms the total.
    QTest::newRow("a complete part") << QByteArray("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10")
                                     << continuing(10, true) << Kind::AlreadyComplete << "total 10";

    QTest::newRow("the server's challenge") << challenge << fresh() << Kind::Challenge
                                            << "server: Basic realm=\"files\"";
    // A Location field does not turn a 401 into a redirect.
    QTest::newRow("a challenge with a Location") << challenge + "\r\nLocation: /login" << fresh() << Kind::Challenge
                                                 << "server: Basic realm=\"files\"";
    QTest::newRow("a 401 without challenge") << QByteArray("HTTP/1.1 401 Unauthorized") << fresh() << Kind::Refuse
                                             << "server error";
    QTest::newRow("the proxy's challenge")
        << QByteArray("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"")
        << throughProxy(FileUrl) << Kind::Challenge << "proxy: Basic realm=\"proxy\"";
    // Through the proxy's tunnel a 407 is the server's, and no proxy asked.
    QTest::newRow("a 407 through a tunnel")
        << QByteArray("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"")
        << throughProxy(QStringLiteral("https://example.org/file.bin")) << Kind::Refuse << "server error";

    // The Location is only a path, so the expected URL takes scheme and host from the context's
    // hopUrl.
    QTest::newRow("a redirect") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /mirror/file.bin\r\nContent-Length: 0")
                                << fresh() << Kind::Redirect << "http://example.org/mirror/file.bin";
    QTest::newRow("a redirect to ftp") << QByteArray("HTTP/1.1 302 Found\r\nLocation: ftp://example.org/file.bin")
                                       << fresh() << Kind::Refuse << "server error";

    QTest::newRow("busy, to a continuation") << QByteArray("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 120")
                                             << continuing(4, true) << Kind::Retry << "busy after 120";
    // Without a Retry-After field the detail has no "after" part.
    QTest::newRow("a gateway's failure") << QByteArray("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0") << fresh()
                                         << Kind::Retry << "trouble";
    QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found") << fresh() << Kind::Refuse << "server error";
    // The 200 does not count, because the status line is not HTTP's.
    QTest::newRow("no HTTP answer") << QByteArray("ICY 200 OK") << fresh() << Kind::Refuse << "server error";

    // The same answer is judged by whether If-Range was sent: without it the whole file is a
    // refused resume, with it (the next two rows) a 200 carrying "v2" is taken as the new version,
    // whoever began the attempt.
    QTest::newRow("the whole file, to a continuation without If-Range")
        << wholeOther << continuing(4, false) << Kind::Refuse << "resume refused";
    QTest::newRow("another version, to If-Range") << wholeOther << continuing(4, true) << Kind::AcceptNewVersion
                                                  << "total 12, \"v2\"";
    QTest::newRow("another version, to the own attempt with If-Range")
        << wholeOther << continuing(4, true, true) << Kind::AcceptNewVersion << "total 12, \"v2\"";
    // If-Range named "v1" and the server still sent "v1" whole, so it does not continue files. The
    // user's continuation is refused, while the program's own attempt starts over, with "past"
    // equal to the 4 bytes already held.
    QTest::newRow("the kept version whole, to the user's continuation")
        << whole << continuing(4, true) << Kind::Refuse << "resume refused";
    QTest::newRow("the kept version whole, to the own attempt") << whole << continuing(4, true, true)
                                                                << Kind::StartOver << "total 10, past 4";
    // With 4 bytes in all and 4 already held, nothing would lie past the part, so even the own
    // attempt is refused.
    QTest::newRow("the kept version no longer than the part, to the own attempt")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nETag: \"v1\"") << continuing(4, true, true)
        << Kind::Refuse << "resume refused";
}

void TestAnswerDecision::decide()
{
    QFETCH(QByteArray, header);
    QFETCH(Context, context);
    QFETCH(Kind, kind);
    QFETCH(QString, detail);

    // The kind is compared first because it decides which fields the detail is made from; QCOMPARE
    // leaves the function at the first difference.
    const AnswerDecision decision = AnswerDecision::Decide(header, context);
    QCOMPARE(decision.kind, kind);
    QCOMPARE(whatMatters(decision), detail);
    // Whatever is refused says why.
    if (kind == Kind::Refuse || kind == Kind::Retry)
        QVERIFY(!decision.message.isEmpty());
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAnswerDecision)
#include "tst_answerdecision.moc"

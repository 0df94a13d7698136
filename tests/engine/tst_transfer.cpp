/*
 * Runs a Transfer through whole downloads and compares what it sends, says, counts and stores. A
 * slot ending in _data fills a table, and the slot of the same name without the ending builds
 * fresh files, clock and connection for every row, starts a transfer on them and compares the
 * outcome. Most tests use MemoryFiles, ManualClock and FakeConnection, so time passes and bytes
 * arrive only when the test calls for it, inside that call; the ones with a Winsock talk to a
 * local server and have to wait on the event loop. The helpers are declared before the Transfer
 * because it works on references to them.
 */
#include <QFile>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/ScriptedServer.h"
#include "platform/Winsock.h"
#include "transfer/Request.h"
#include "transfer/Transfer.h"
#include "transfer/TypedUrl.h"

namespace {

using State = Transfer::State;

// What a transfer says, in order: "state Paused", "failed CannotContinue", "peer closed",
// "attempt 2 begins".
class Events
{
public:
    // Recording begins with construction, so a test that builds this late leaves out the signals
    // of its own setup. The lambdas hold a bare this and no context object: the transfer must say
    // nothing more once this object is gone.
    explicit Events(Transfer &transfer)
    {
        QObject::connect(&transfer, &Transfer::stateChanged, [this](State state) {
            // The text is the enumerator's own name, taken from the meta-object. Renaming a State
            // therefore changes the strings that the tables have to expect.
            said += QStringLiteral("state ") + QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(state)));
        });
        // Only the kind goes into the text. Tests that need the path, host or reason listen to
        // failed with a QSignalSpy beside this.
        QObject::connect(&transfer, &Transfer::failed, [this](const Transfer::Failure &f) {
            said += QStringLiteral("failed ") + QString::fromLatin1(kindName(f.kind));
        });
        QObject::connect(&transfer, &Transfer::peerClosed, [this] { said += QStringLiteral("peer closed"); });
        QObject::connect(&transfer, &Transfer::waiting, [this](const Transfer::Retry &r) {
            said += QStringLiteral("waiting for attempt %1").arg(r.attempt);
        });
        QObject::connect(&transfer, &Transfer::attemptBegun, [this](int attempt) {
            said += QStringLiteral("attempt %1 begins").arg(attempt);
        });
    }
    static const char *kindName(Transfer::Failure::Kind kind)
    {
        // Without a default label a compiler can warn here when a Kind is added; until it gets its
        // case, the new one is written as "?".
        switch (kind) {
        case Transfer::Failure::Connection: return "Connection";
        case Transfer::Failure::ServerError: return "ServerError";
        case Transfer::Failure::ResumeRefused: return "ResumeRefused";
        case Transfer::Failure::WriteFailed: return "WriteFailed";
        case Transfer::Failure::Cut: return "Cut";
        case Transfer::Failure::CannotOverwrite: return "CannotOverwrite";
        case Transfer::Failure::CannotResume: return "CannotResume";
        case Transfer::Failure::CannotContinue: return "CannotContinue";
        case Transfer::Failure::ChangedOnServer: return "ChangedOnServer";
        case Transfer::Failure::NotEnoughSpace: return "NotEnoughSpace";
        case Transfer::Failure::FileAppeared: return "FileAppeared";
        case Transfer::Failure::DigestMismatch: return "DigestMismatch";
        }
        return "?";
    }
    // One entry per signal in the order of arrival. Tests compare the whole list, so a signal too
    // many or in the wrong place fails as surely as a missing one.
    QStringList said;
};

}

// Lets a test table carry KeptAttributes as a column, which goes through QVariant. The macro has
// to stand outside any namespace and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(KeptAttributes)

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in this order and pairs them by name: urlSplit_data fills the
    // table, then urlSplit runs once per row. Renaming one of a pair without the other cuts the
    // tie, and QFETCH then finds no data.
    void urlSplit_data();
    void urlSplit();
    void requestBytes_data();
    void requestBytes();
    void requestForms_data();
    void requestForms();
    void invalidUrl_data();
    void invalidUrl();
    void connectRefusesInvalidUrl();
    void speed_data();
    void speed();
    void newDownloadLandsByteForByte();
    void stateMachine_data();
    void stateMachine();
    void offlineCountsNoAttempts();
    void twentyAttemptsWithoutProgressFail();
    void refusedStartChangesNothing_data();
    void refusedStartChangesNothing();
    void connectionCut_data();
    void connectionCut();
    void overwriteKeepsFileUntilAccepted_data();
    void overwriteKeepsFileUntilAccepted();
    void fileAppearedMeanwhileIsLeftAlone_data();
    void fileAppearedMeanwhileIsLeftAlone();
    void slotEndsOrRestarts_data();
    void slotEndsOrRestarts();
    void bytesArrivingInsideASlotFollowTheOnesBefore_data();
    void bytesArrivingInsideASlotFollowTheOnesBefore();
    void everyObserverHearsTheSameOrder_data();
    void everyObserverHearsTheSameOrder();
    void answerHeaderTellsWhatEndedIt_data();
    void answerHeaderTellsWhatEndedIt();
};

// The host runs from behind "://", or from the start where there is no scheme, up to the first
// slash or question mark. The file name is what follows the last slash after that.
void TestTransfer::urlSplit_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fullUrl");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");

    // Each row starts from the split of "http://old/o.zip".
    auto row = [](const char *name, const QString &url, const QString &full, const QString &host,
                  const QString &file) { QTest::newRow(name) << url << full << host << file; };
    row("scheme", "http://h/a/b/c.zip", "http://h/a/b/c.zip", "h", "c.zip");
    row("other scheme", "ftp://h/a/b/c.zip", "ftp://h/a/b/c.zip", "h", "c.zip");
    row("no scheme", "h/a/b/c.zip", "h/a/b/c.zip", "h", "c.zip");
    // Nothing follows the last slash, so the file name is empty; "dir" is not taken in its place.
    row("trailing slash", "http://h/dir/", "http://h/dir/", "h", "");
    row("port", "http://h:81/x", "http://h:81/x", "h:81", "x");
    // The last slash counts even inside the query: "get?f=a/b" gives "b" and not "get".
    row("query with slash", "http://h/get?f=a/b", "http://h/get?f=a/b", "h", "b");
    // This row is why the test starts an older download first: host and file have to come from
    // that one.
    row("empty url keeps the old target", "", "http://old/o.zip", "old", "o.zip");
    row("bare host", "http://h", "http://h", "h", "");
    // A colon without "//" behind it is a port's and not a scheme's, so all of "h:8080" is the
    // host.
    row("bare host with port, no scheme", "h:8080", "h:8080", "h:8080", "");
    // The host ends at the question mark, since no slash comes before it. The one slash left is in
    // the query, and "b" follows it.
    row("query, no path", "http://h:81?f=a/b", "http://h:81?f=a/b", "h:81", "b");
}

void TestTransfer::urlSplit()
{
    QFETCH(QString, url);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    // Gives the transfer a target to fall back on; the row with the empty URL must find this one
    // unchanged.
    transfer.start(QStringLiteral("http://old/o.zip"), QStringLiteral("out"), Transfer::Mode::New);
    transfer.stop();
    // Stopping sets the position to 0. The 1 expected after the next start can then come from that
    // start alone.
    QCOMPARE(transfer.counters().ReceivedPos, qint64(0));

    transfer.start(url, QStringLiteral("out"), Transfer::Mode::New);
    // QTEST compares with the named column of the current row, which is why these columns need no
    // QFETCH.
    QTEST(transfer.target().FullURL, "fullUrl");
    QTEST(transfer.target().HostName, "host");
    QTEST(transfer.target().FileName, "file");
    // ReceivedPos is the place of the next byte counted from 1: a started download with nothing
    // received stands at 1, and one of 100,000 bytes ends at 100,001.
    QCOMPARE(transfer.counters().ReceivedPos, qint64(1));
}

// The rows pair what is known of an existing file with the Range and If-Range lines the request
// must carry. The remaining lines are the same for all rows and are put together in requestBytes.
void TestTransfer::requestBytes_data()
{
    QTest::addColumn<QString>("path");  // after "http://127.0.0.1:port"
    QTest::addColumn<bool>("withScheme");
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("target");  // the request line's target, after the host
    QTest::addColumn<QByteArray>("range");   // the Range and If-Range lines, empty for none
    QTest::addColumn<KeptAttributes>("kept");  // with the existing file; an empty origin: this URL

    // Rows that leave out the last argument have nothing kept with the file, so no validator can
    // appear in their request.
    const auto add = [](const char *name, const QString &path, bool withScheme, bool resuming,
                        qint64 offset, const QByteArray &target, const QByteArray &range,
                        const KeptAttributes &kept = {}) {
        QTest::newRow(name) << path << withScheme << resuming << offset << target << range << kept;
    };
    add("new", "/a/b.bin", true, false, 0, "/a/b.bin", {});
    // An existing file of 0 bytes still makes a resume, and it says so with "bytes=0-"; the row
    // above, a new download, sends no Range at all.
    add("from 0", "/a/b.bin", true, true, 0, "/a/b.bin", "Range: bytes=0-\r\n");
    add("from 512", "/a/b.bin", true, true, 512, "/a/b.bin", "Range: bytes=512-\r\n");
    // This offset does not fit in 32 bits. Cut down to them it would read 705032704 (5,000,000,000
    // less 4,294,967,296), and the server would send the wrong part.
    add("from 5,000,000,000", "/a/b.bin", true, true, 5000000000, "/a/b.bin",
        "Range: bytes=5000000000-\r\n");
    add("typed without scheme", "/x", false, false, 0, "/x", {});
    // Outside ASCII, one byte per character cannot hold the text: it goes as UTF-8, escaped.
    add("non-ASCII", QString::fromUtf8("/d/\u00fc\U0001F600"), true, false, 0,
        "/d/%C3%BC%F0%9F%98%80", {});

    // What was kept with the file from an earlier run goes back with the range.
    const QByteArray date = "Tue, 22 Dec 2026 06:00:00 GMT";
    // If-Range takes a single validator. With both kept the strong tag goes out and the date stays
    // behind, as a tag names the exact bytes while a date is only good to the second.
    add("from 512, strong ETag kept", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\nIf-Range: \"5f3a-1c\"\r\n", {.etag = "\"5f3a-1c\"", .lastModified = date});
    // If-Range does not allow a weak tag, and here the date kept beside it is not sent in its
    // stead: the range goes out bare. The next row has the same date without a tag, and there it
    // is sent.
    add("from 512, weak ETag and date kept", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\n", {.weakEtag = "W/\"5f3a\"", .lastModified = date});
    add("from 512, date alone kept", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\nIf-Range: " + date + "\r\n", {.lastModified = date});
    // Without a validator that may be sent the part is still asked for, just with no condition on
    // it.
    add("from 512, weak ETag alone kept", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\n", {.weakEtag = "W/\"5f3a\""});
    // From another address for the same file the strong tag still names its bytes; a date or a
    // weak tag is the other server's alone.
    add("from 512, strong ETag kept for another URL", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\nIf-Range: \"1\"\r\n",
        {.originUrl = QStringLiteral("http://elsewhere.example/a/b.bin"), .etag = "\"1\"", .lastModified = date});
    add("from 512, date kept for another URL", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\n", {.originUrl = QStringLiteral("http://elsewhere.example/a/b.bin"), .lastModified = date});
    add("from 512, weak ETag kept for another URL", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\n", {.originUrl = QStringLiteral("http://elsewhere.example/a/b.bin"), .weakEtag = "W/\"1\""});
    // A line break inside a kept value would end its header line and start another one. Tag and
    // date are both left out here, and the request reads as if nothing had been kept.
    add("from 512, a kept value that would add a line", "/a/b.bin", true, true, 512, "/a/b.bin",
        "Range: bytes=512-\r\n", {.etag = "\"1\"\r\nX-Evil: 1", .lastModified = "x\r\nX-Evil: 1"});
    // A new download asks for the whole file, so the kept tag has no range to guard and must not
    // show up.
    add("new file beside kept validators", "/a/b.bin", true, false, 0, "/a/b.bin", {}, {.etag = "\"1\""});
}

// Compares the request byte for byte as it comes out of a real socket, so a line in another order
// or one too many fails too.
void TestTransfer::requestBytes()
{
    QFETCH(QString, path);
    QFETCH(bool, withScheme);
    QFETCH(bool, resuming);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, range);
    QFETCH(KeptAttributes, kept);

    ScriptedServer server;
    QVERIFY(server.start());
    // A 404 ends the transfer without another attempt, which keeps the number of recorded requests
    // at one.
    server.setReply(ScriptedServer::whole("HTTP/1.0 404 Not Found\r\n\r\n"));
    // The port is known once the server listens. That is why the table holds only paths and the
    // URL is put together here.
    const QString url = (withScheme ? QStringLiteral("http://") : QString()) + server.hostName() + path;
    MemoryFiles files;
    // The file is described by its size alone, with no content behind it, so the row with
    // 5,000,000,000 bytes costs no memory.
    files.sizes[QStringLiteral("out")] = offset;
    // An address with this run's port cannot stand in the table, so an empty origin there means
    // the URL being fetched. Rows that name another origin keep theirs.
    if (kept.originUrl.isEmpty())
        kept.originUrl = url;
    files.keep(QStringLiteral("out"), kept);
    ManualClock clock;
    // Any value other than the clock's start would do; the last line of the test finds it again as
    // the start time.
    clock.now = 1234.5;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    transfer.start(url, QStringLiteral("out"), resuming ? Transfer::Mode::Resume : Transfer::Mode::New);
    // Connecting and sending happen in the event loop, which this runs until the request has come
    // or 5 s have passed.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 5000);

    // The host with its port appears twice, in Host and in Referer. The port is written out
    // because it is not the scheme's own.
    const QByteArray host = server.hostName().toLatin1();
    const QByteArray expected = "GET " + target + " HTTP/1.1\r\n"
                                "Host: " + host + "\r\n"
                                "Accept: *.*, */*\r\n"
                                + range
                                + "User-Agent: Quorvel Software Downloader\r\n"
                                  "Referer: " + host + "\r\n"
                                  "Connection: keep-alive\r\n"
                                  "\r\n";
    QCOMPARE(server.requests.first(), expected);
    QCOMPARE(transfer.counters().StartTime, 1234.5);
}

// These rows name hosts that are not there to connect to. The fake connection takes the request
// without resolving them, which makes proxies, https and IPv6 testable without a network.
void TestTransfer::requestForms_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("proxy");  // the connection's proxy; empty: direct
    QTest::addColumn<qint64>("offset");  // -1: a new file
    QTest::addColumn<QByteArray>("etag");  // kept with the existing file
    QTest::addColumn<QByteArray>("target");  // of the request line
    QTest::addColumn<QByteArray>("host");  // the Host field's value
    QTest::addColumn<QByteArray>("range");  // the lines between Accept and User-Agent
    QTest::addColumn<QByteArray>("referer");
    QTest::addColumn<QByteArray>("proxyAuthorization");  // the connection's proxy's credentials
    QTest::addColumn<bool>("credentialsSent");

    // Left-out arguments describe the plain case: a new file (offset -1), no tag, no range and no
    // proxy password.
    const auto add = [](const char *name, const QString &url, const QString &proxy, const QByteArray &target,
                        const QByteArray &host, const QByteArray &referer, qint64 offset = -1,
                        const QByteArray &etag = {}, const QByteArray &range = {},
                        const QByteArray &proxyAuthorization = {}, bool credentialsSent = false) {
        QTest::newRow(name) << url << proxy << offset << etag << target << host << range << referer
                            << proxyAuthorization << credentialsSent;
    };
    add("direct", "http://files.example/a/b.zip?v=2&x", {}, "/a/b.zip?v=2&x", "files.example", "files.example");
    // A URL that ends with its host has an empty path, and a request line cannot have an empty
    // target: it becomes "/".
    add("front page", "http://files.example", {}, "/", "files.example", "files.example");
    // A query straight after the host gets the missing slash put before it: "?get=1" is asked for
    // as "/?get=1".
    add("front page with a query", "http://files.example?get=1", {}, "/?get=1", "files.example",
        "files.example");
    add("non-default port", "http://files.example:8080/f", {}, "/f", "files.example:8080", "files.example:8080");
    // Port 80 is what http means anyway, so Host drops it, while Referer repeats the host as it
    // was written.
    add("the scheme's own port written", "http://files.example:80/f", {}, "/f", "files.example",
        "files.example:80");
    add("https", "https://files.example/f", {}, "/f", "files.example", "files.example");
    // The port is dropped only where it belongs to the scheme: 80 is not the default of https and
    // has to stay.
    add("https, port 80", "https://files.example:80/f", {}, "/f", "files.example:80", "files.example:80");
    // The address goes through TypedUrl first, as the request takes the host in its ASCII form:
    // the "xn--" name stands in for the letter outside ASCII.
    add("IDNA host", TypedUrl::Read(QString::fromUtf8("http://b\u00fccher.example/f")).requestUrl, {}, "/f",
        "xn--bcher-kva.example", "xn--bcher-kva.example");
    // The colons inside the brackets belong to the address; only the one after the closing bracket
    // starts a port. Host keeps the brackets.
    add("IPv6 literal", "http://[::1]:8080/f", {}, "/f", "[::1]:8080", "[::1]:8080");
    add("IPv6 literal, default port", "http://[fe80::1]/f", {}, "/f", "[fe80::1]", "[fe80::1]");
    // A plain proxy has to be told where to go, so the request line carries the full URL. Host and
    // Referer still name the file's server and not the proxy.
    add("through a plain proxy", "http://files.example:8080/a/b.zip?v=2", "proxy.example:3128",
        "http://files.example:8080/a/b.zip?v=2", "files.example:8080", "files.example:8080");
    // Inside the tunnel the file's own server reads the request, so the target is the bare path,
    // just as without a proxy.
    add("inside a CONNECT tunnel", "https://files.example/a/b.zip", "proxy.example:3128", "/a/b.zip",
        "files.example", "files.example");
    // The proxy reads this request itself, so its credentials travel in it, directly after the
    // request line.
    add("through a plain proxy that wants a password", "http://files.example/f", "proxy.example:3128",
        "http://files.example/f", "files.example", "files.example", -1, {}, {}, "Basic YWxpY2U6czNjcmV0", true);
    // Credentials and range in one request: they stand in different places, one before Host and
    // the other after Accept.
    add("a continuation through a plain proxy that wants a password", "http://files.example/f",
        "proxy.example:3128", "http://files.example/f", "files.example", "files.example", 512, {},
        "Range: bytes=512-\r\n", "Basic YWxpY2U6czNjcmV0", true);
    // The tunnel's CONNECT carried them; the server inside it is not the proxy.
    add("inside a CONNECT tunnel of a proxy that wants a password", "https://files.example/f",
        "proxy.example:3128", "/f", "files.example", "files.example", -1, {}, {}, "Basic YWxpY2U6czNjcmV0");
    add("continuation with If-Range", "http://files.example/f", {}, "/f", "files.example", "files.example", 512,
        "\"5f3a-1c\"", "Range: bytes=512-\r\nIf-Range: \"5f3a-1c\"\r\n");
}

// The request's lines for each route and kind of host, in their order.
void TestTransfer::requestForms()
{
    // The request is compared as a whole, with the parts that vary by row put in at their fixed
    // places.
    QFETCH(QString, url);
    QFETCH(QString, proxy);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, etag);
    MemoryFiles files;
    // A row's offset does two things: from 0 up it makes the file exist with that size, and
    // further down it turns the start into a resume.
    if (offset >= 0) {
        files.sizes[QStringLiteral("out")] = offset;
        files.keep(QStringLiteral("out"), {.originUrl = url, .etag = etag});
    }
    ManualClock clock;
    FakeConnection connection;
    // Proxy and credentials must be set before start, since the request is made and sent during
    // that call.
    connection.proxy = proxy;
    QFETCH(QByteArray, proxyAuthorization);
    QFETCH(bool, credentialsSent);
    connection.authorization = proxyAuthorization;
    Transfer transfer(files, clock, connection);
    transfer.start(url, QStringLiteral("out"), offset >= 0 ? Transfer::Mode::Resume : Transfer::Mode::New);
    // No waiting is needed: the fake connection has connected and taken the request by the time
    // start returns.
    QCOMPARE(connection.sent.size(), 1);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, range);
    QFETCH(QByteArray, referer);
    // Without credentials this is empty down to its line end. A leftover "\r\n" would be a blank
    // line and end the header right there.
    const QByteArray credentials = credentialsSent ? "Proxy-Authorization: " + proxyAuthorization + "\r\n" : QByteArray();
    QCOMPARE(connection.sent.first(), "GET " + target + " HTTP/1.1\r\n"
                                      + credentials
                                      + "Host: " + host + "\r\n"
                                      "Accept: *.*, */*\r\n"
                                      + range
                                      + "User-Agent: Quorvel Software Downloader\r\n"
                                        "Referer: " + referer + "\r\n"
                                        "Connection: keep-alive\r\n"
                                        "\r\n");
}

// Refused are the empty URL, blanks and control characters, inside and outside ASCII. Everything
// else, such as an escape or a letter outside ASCII, may stay as typed.
void TestTransfer::invalidUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "http://h/a/b.zip" << true;
    QTest::newRow("escaped blank") << "http://h/a%20b" << true;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("http://h/\u00e4") << true;
    // start accepts an empty URL and keeps the old target, as urlSplit shows; this check does not
    // let it pass.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "http://h/a b" << false;
    // CR LF ends a line of the request, so whatever follows would be sent as a header line of its
    // own.
    QTest::newRow("CR LF") << "http://h/a\r\nX-Evil: 1" << false;
    QTest::newRow("LF") << "http://h/a\nX" << false;
    QTest::newRow("tab") << "http://h/a\tb" << false;
    // The character is appended as a QChar because a string literal converted to QString would end
    // at the NUL.
    QTest::newRow("NUL") << QString("http://h/a") + QChar(0) << false;
    QTest::newRow("DEL") << "http://h/a\x7f" << false;
    // Given as a code point, U+0085, and not as a byte of the source text, which could be read as
    // part of a UTF-8 sequence.
    QTest::newRow("C1 next line") << QString("http://h/a") + QChar(0x85) << false;
    // U+00A0 looks like a blank and is treated like one, although it lies outside ASCII.
    QTest::newRow("no-break space") << QString("http://h/a") + QChar(0xa0) << false;
}

void TestTransfer::invalidUrl()
{
    QFETCH(QString, url);
    QTEST(Request::IsValidUrl(url), "valid");
}

// The Download command checks the URL first; the Connect event is the last guard and sends
// nothing at all for a URL that would add lines to the request.
void TestTransfer::connectRefusesInvalidUrl()
{
    // A bare server with no script: the test wants to see the raw bytes that arrive, and expects
    // none.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    MemoryFiles files;
    ManualClock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QSignalSpy failed(&transfer, &Transfer::failed);
    transfer.start(QStringLiteral("http://127.0.0.1:%1/a\r\nX-Evil: 1").arg(server.serverPort()),
                   QStringLiteral("out"), Transfer::Mode::New);
    // The target is split even from a URL that will be refused. The host ends at the first slash
    // and so has nothing of the line break in it.
    QCOMPARE(transfer.target().HostName, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    // The connection does come about. The URL is turned down only when the transfer hears that it
    // is connected and would send the request.
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    // Waiting for the server's side handled none of the transfer's own events; they run here.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QCOMPARE(failed.first().first().value<Transfer::Failure>().kind, Transfer::Failure::Connection);
    QCOMPARE(transfer.state(), State::Failed);
    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
    // Once the peer has seen the disconnect nothing can still be on its way, so the empty read
    // below really means that nothing was sent.
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(peer->readAll(), QByteArray());
}

// Speed is in thousands of bytes per second, rounded to two places: 1,234 bytes in 1 s make 1.234,
// kept as 1.23.
void TestTransfer::speed_data()
{
    QTest::addColumn<qint64>("resumeOffset");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("speed");

    // Speed starts at 7.5 in every row, so that "left unchanged" shows.
    QTest::newRow("1,234 in 1 s") << qint64(-1) << 1234 << 1.0 << 1.23;
    // 1,999 bytes over 2 s are 0.9995, which rounds up to a full 1.0.
    QTest::newRow("1,999 in 2 s") << qint64(-1) << 1999 << 2.0 << 1.0;
    // 0.125 lies exactly between 0.12 and 0.13, so this row settles that halves go up.
    QTest::newRow("125 in 1 s") << qint64(-1) << 125 << 1.0 << 0.13;
    QTest::newRow("500 in 1 s") << qint64(-1) << 500 << 1.0 << 0.5;
    // The 100,000 bytes already on disk did not come over this connection. Counted in, they would
    // make 101.23 of the 1.23.
    QTest::newRow("continuation counts this connection only") << qint64(100000) << 1234 << 1.0 << 1.23;
    // With no time passed there is nothing to divide by, so the earlier speed stays.
    QTest::newRow("zero interval") << qint64(-1) << 1234 << 0.0 << 7.5;
    // The clock can be set back during a download. A speed below zero would mean nothing, so here
    // too the old one stays.
    QTest::newRow("negative interval") << qint64(-1) << 1234 << -3.0 << 7.5;
}

void TestTransfer::speed()
{
    QFETCH(qint64, resumeOffset);
    QFETCH(int, bytes);
    QFETCH(double, seconds);

    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    const QString path = QStringLiteral("f");
    // An earlier download leaves the speed at 7.5: 7,500 bytes in one second.
    clock.now = 100;
    transfer.start(QStringLiteral("http://h/f"), path, Transfer::Mode::New);
    clock.now = 101;
    // Header and body come in one delivery at second 101, one second after the start, so this one
    // delivery completes the download and sets the speed.
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 7500\r\n\r\n" + QByteArray(7500, 'e'));
    QCOMPARE(transfer.state(), State::Completed);
    QCOMPARE(transfer.counters().Speed, 7.5);

    const QByteArray body(bytes, 'x');
    QByteArray response;
    // The path already holds the first download's file, so a row without an offset has to
    // overwrite it.
    Transfer::Mode mode = Transfer::Mode::Overwrite;
    if (resumeOffset >= 0) {
        // Another file than the first download's, which kept its own complete length.
        files.files[path] = QByteArray(resumeOffset, 'o');
        files.attributes.remove(path);
        mode = Transfer::Mode::Resume;
        // The last position in Content-Range counts itself, hence the minus one: 1,234 bytes from
        // 100,000 on are "bytes 100000-101233/101234".
        response = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(resumeOffset)
                   + "-" + QByteArray::number(resumeOffset + bytes - 1) + "/"
                   + QByteArray::number(resumeOffset + bytes) + "\r\nContent-Length: "
                   + QByteArray::number(bytes) + "\r\n\r\n";
    } else {
        response = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes) + "\r\n\r\n";
    }
    // Far from the first download's times, so an interval measured from the wrong start would give
    // a clearly different speed.
    clock.now = 500;
    QVERIFY(transfer.start(QStringLiteral("http://h/f"), path, mode));
    QCOMPARE(transfer.counters().StartTime, 500.0);
    // A row's seconds may be 0 or below: with -3 the bytes arrive at 497, before the start at 500.
    clock.now = 500 + seconds;
    connection.deliver(response + body);
    // Unlike the speed, stored counts the part that was there before: 100,000 + 1,234 = 101,234.
    // The -1 of a row without an offset counts as 0.
    QCOMPARE(transfer.stored(), qMax<qint64>(resumeOffset, 0) + bytes);
    QTEST(transfer.counters().Speed, "speed");
}

// The one test here where real files, a real clock and a real socket work together, from the start
// to the file on disk.
void TestTransfer::newDownloadLandsByteForByte()
{
    QTemporaryDir dir;
    ScriptedServer server;
    QVERIFY(server.start());
    QByteArray body;
    // Steps of 7 run through all 256 byte values before they repeat, NUL, CR and LF among them. A
    // body treated as text, or one with a few bytes lost or doubled, cannot compare equal.
    for (int i = 0; i < 100000; ++i)
        body += char(i * 7);
    // The first cut, after 10 bytes, falls inside the status line, so the header may have to be
    // pieced together from several reads.
    server.setReply(ScriptedServer::cut(ScriptedServer::response200(body), {10, 80, 5000}));

    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QSignalSpy states(&transfer, &Transfer::stateChanged);
    transfer.start(server.url(QStringLiteral("/a/b/c.bin")), dir.filePath(QStringLiteral("c.bin")),
                   Transfer::Mode::New);
    QCOMPARE(transfer.target().FileName, QStringLiteral("c.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), State::Completed, 5000);
    // Read back through the transfer's own SavePath, which shows both where the file went and what
    // is in it.
    QFile f(transfer.target().SavePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
    QCOMPARE(transfer.counters().TotalSize, qint64(body.size()));
    // All 100,000 bytes are in, so the next one would be number 100,001.
    QCOMPARE(transfer.counters().ReceivedPos, qint64(body.size() + 1));
    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
    QList<State> seen;
    // However many reads the body took, each state may be said once. The exact list would show a
    // second Receiving.
    for (const QList<QVariant> &args : std::as_const(states))
        seen += args.first().value<State>();
    QCOMPARE(seen, (QList<State>{State::Connecting, State::Receiving, State::Completed}));
}

// The from column is a recipe and not just a label: stateMachine looks for whole names, beginnings
// and endings in it to decide how to get there. A new name has to fit those tests or be added to
// them.
void TestTransfer::stateMachine_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("result");  // what the verb returns; stop returns nothing (true)
    QTest::addColumn<State>("next");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("connects");  // a new connection is asked for

    const QStringList none;
    auto row = [](const char *from, const char *verb, bool result, State next, const QStringList &said,
                  bool connects) {
        QTest::addRow("%s: %s", from, verb) << QString::fromLatin1(from) << QString::fromLatin1(verb)
                                            << result << next << said << connects;
    };
    const QStringList toConnecting{QStringLiteral("state Connecting")};
    const QStringList toIdle{QStringLiteral("state Idle")};
    const QStringList toPaused{QStringLiteral("state Paused")};

    // A state is said when it changes. Starting from Idle says "state Connecting", while starting
    // again in Connecting says nothing, though it opens a new connection.
    row("idle", "start", true, State::Connecting, toConnecting, true);
    row("idle", "pause", false, State::Idle, none, false);
    row("idle", "continue", false, State::Idle, none, false);
    row("idle", "stop", true, State::Idle, none, false);

    // Before the header nothing is known to continue.
    row("connecting", "start", true, State::Connecting, none, true);
    row("connecting", "pause", false, State::Connecting, none, false);
    row("connecting", "continue", false, State::Connecting, none, false);
    row("connecting", "stop", true, State::Idle, toIdle, false);
    // The first connection of a download is reported at once: a mistyped host, a server not there.
    const QStringList connectionFailed{QStringLiteral("failed Connection"), QStringLiteral("state Failed")};
    row("connecting", "refused", true, State::Failed, connectionFailed, false);
    row("connecting", "30 s silent", true, State::Failed, connectionFailed, false);
    // The connection stood but brought no answer, so the failure is the server's and not the
    // connection's.
    row("connecting", "close by peer", true, State::Failed, {"failed ServerError", "state Failed"}, false);

    row("waiting", "start", true, State::Connecting, toConnecting, true);
    row("waiting", "pause", true, State::Paused, toPaused, false);
    // Continue cuts the wait short and connects at once. Compare the next attempt below: it leads
    // to the same state but also says its number.
    row("waiting", "continue", true, State::Connecting, toConnecting, true);
    row("waiting", "stop", true, State::Idle, toIdle, false);
    // The wait's own attempt says its number, so that the window can tell it.
    row("waiting", "next attempt", true, State::Connecting, toConnecting + QStringList{"attempt 2 begins"}, true);
    // The wait turns into a pause before the failure is said. The transfer stays Paused, and the
    // call returns false.
    row("waiting, file gone", "continue", false, State::Paused, {"state Paused", "failed CannotContinue"}, false);
    // Nobody pressed Continue: the part gone ends the download, as a last failed attempt would.
    const QStringList cannotContinue{QStringLiteral("failed CannotContinue"), QStringLiteral("state Failed")};
    row("waiting, file gone", "next attempt", true, State::Failed, cannotContinue, false);
    row("waiting offline, file gone", "network back", true, State::Failed, cannotContinue, false);
    row("paused while waiting", "continue", true, State::Connecting, toConnecting, true);
    // Pausing takes the wait's timer away: the clock runs on and no attempt comes.
    row("paused while waiting", "next attempt", true, State::Paused, none, false);
    // Once a header of this download was accepted, a refused or silent connection is tried again.
    row("trying again", "refused", true, State::Waiting,
        {QStringLiteral("state Waiting"), QStringLiteral("waiting for attempt 3")}, false);
    row("trying again", "30 s silent", true, State::Waiting,
        {QStringLiteral("state Waiting"), QStringLiteral("waiting for attempt 3")}, false);
    // A refused certificate would be refused next time too, so unlike a refused connection it ends
    // the download, even after an accepted header.
    row("trying again", "certificate refused", true, State::Failed, connectionFailed, false);
    // "trying again" is already attempt 2, so a 503 there leads to a wait for attempt 3.
    row("trying again", "busy", true, State::Waiting,
        {QStringLiteral("state Waiting"), QStringLiteral("waiting for attempt 3")}, false);
    // An answer that is not HTTP/1 has no status to come back for.
    row("trying again", "busy, not HTTP/1", true, State::Failed, {"failed ServerError", "state Failed"}, false);
    // Where the desktop says the network is down, a wait counts no attempt and lasts until it is back.
    row("waiting", "network gone", true, State::Waiting, {"waiting for attempt 2"}, false);
    row("offline", "network back", true, State::Connecting, toConnecting + QStringList{"attempt 2 begins"}, true);
    // Offline there is no timer to run out, so time alone changes nothing.
    row("offline", "next attempt", true, State::Waiting, none, false);
    row("offline", "pause", true, State::Paused, toPaused, false);
    row("offline", "stop", true, State::Idle, toIdle, false);
    // The report that the network is down does not end a connection that still stands. Only when
    // that one closes does the wait begin.
    row("receiving offline", "close by peer", true, State::Waiting,
        {"peer closed", "state Waiting", "waiting for attempt 2"}, false);
    // The connection was not given up, so there is nothing to start again.
    row("receiving offline", "network back", true, State::Receiving, none, false);

    row("receiving", "start", true, State::Connecting, toConnecting, true);
    row("receiving", "pause", true, State::Paused, toPaused, false);
    row("receiving", "continue", false, State::Receiving, none, false);
    row("receiving", "stop", true, State::Idle, toIdle, false);
    // A close before the proven end: the rest is asked for again after a wait.
    const QStringList toWaiting{QStringLiteral("state Waiting"), QStringLiteral("waiting for attempt 2")};
    row("receiving", "close by peer", true, State::Waiting, QStringList{"peer closed"} + toWaiting, false);
    // A broken connection is not a close: the wait is the same, but "peer closed" is not said.
    row("receiving", "connection broken", true, State::Waiting, toWaiting, false);
    row("receiving", "30 s silent", true, State::Waiting, toWaiting, false);
    // One second below the limit of the row above, so the two together pin it at 30 s.
    row("receiving", "29 s silent", true, State::Receiving, none, false);
    // With Content-Length known, the tenth byte proves the end, and no close is needed for it.
    row("receiving", "last byte", true, State::Completed, {QStringLiteral("state Completed")}, false);

    // With one byte missing there is still something to pause and continue.
    row("one byte short", "pause", true, State::Paused, toPaused, false);
    row("one byte short", "close by peer", true, State::Waiting, QStringList{"peer closed"} + toWaiting, false);

    // A body without length has nothing to continue from; the close completes it.
    row("receiving without length", "pause", false, State::Receiving, none, false);
    // Unless its answer named the version and offered ranges: the rest is asked for of it.
    row("receiving without length, ETag and ranges", "pause", true, State::Paused, toPaused, false);
    // The body could have been continued, yet an orderly close still counts as its end and asks
    // for nothing more.
    row("receiving without length, ETag and ranges", "close by peer", true, State::Completed,
        {QStringLiteral("peer closed"), QStringLiteral("state Completed")}, false);
    // Neither half is enough: a tag alone does not promise ranges, and ranges alone, in the next
    // row, do not tell whether the file is still the same.
    row("receiving without length, ETag only", "pause", false, State::Receiving, none, false);
    row("receiving without length, ranges only", "pause", false, State::Receiving, none, false);
    row("paused without length", "continue", true, State::Connecting, toConnecting, true);
    row("continuing without length", "pause", true, State::Paused, toPaused, false);
    row("receiving without length", "close by peer", true, State::Completed,
        {QStringLiteral("peer closed"), QStringLiteral("state Completed")}, false);

    row("paused", "start", true, State::Connecting, toConnecting, true);
    row("paused", "pause", false, State::Paused, none, false);
    row("paused", "continue", true, State::Connecting, toConnecting, true);
    row("paused", "stop", true, State::Idle, toIdle, false);
    // The transfer was paused already, so only the failure is said, without the "state Paused" of
    // the waiting row.
    row("paused, file gone", "continue", false, State::Paused, {QStringLiteral("failed CannotContinue")}, false);

    row("continuing", "pause", true, State::Paused, toPaused, false);
    row("continuing", "stop", true, State::Idle, toIdle, false);

    row("completed", "start", true, State::Connecting, toConnecting, true);
    row("completed", "pause", false, State::Completed, none, false);
    row("completed", "continue", false, State::Completed, none, false);
    row("completed", "stop", true, State::Idle, toIdle, false);

    row("failed", "start", true, State::Connecting, toConnecting, true);
    row("failed", "pause", false, State::Failed, none, false);
    row("failed", "continue", false, State::Failed, none, false);
    row("failed", "stop", true, State::Idle, toIdle, false);
}

// Each verb in each state: what it returns, the state after it, and what the transfer says.
void TestTransfer::stateMachine()
{
    // Brings a new transfer into the from state, attaches the recorder, carries out the verb once
    // and then checks the outcome along with what must hold for the state it ended in.
    QFETCH(QString, from);
    QFETCH(QString, verb);
    QFETCH(bool, result);
    QFETCH(State, next);
    QFETCH(QStringList, said);
    QFETCH(bool, connects);

    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    NetworkReachability reachability;
    transfer.setReachability(&reachability);
    const QString url = QStringLiteral("http://h/f.bin"), path = QStringLiteral("f.bin");
    // Ten bytes are announced and four delivered in most setups, which leaves six to ask for and
    // makes "bytes=4-" the range of a continuation.
    const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
    const QByteArray body = "0123456789";

    // Every other state begins with a running download; without a further step this is
    // "connecting".
    if (from != QLatin1String("idle"))
        transfer.start(url, path, Transfer::Mode::New);
    // Names that need an accepted header and a part on disk. The paused ones without a length are
    // left out, as their own answer comes further down.
    if (from == QLatin1String("receiving")
        || (from.startsWith(QLatin1String("paused")) && !from.contains(QLatin1String("without length")))
        || from == QLatin1String("continuing") || from.startsWith(QLatin1String("waiting"))
        || from == QLatin1String("trying again") || from.contains(QLatin1String("offline")))
        connection.deliver(header + body.left(4));
    // The order of these tests matters: "receiving without length" also ends in "without length"
    // and must be met by its exact comparison first, or the last test for that ending would give
    // it a tag and ranges. Going offline comes before the close below, so that the wait begins
    // offline.
    if (from.contains(QLatin1String("offline")))
        reachability.setOnline(false);
    else if (from == QLatin1String("one byte short"))
        connection.deliver(header + body.left(9));
    else if (from == QLatin1String("receiving without length"))
        connection.deliver("HTTP/1.1 200 OK\r\n\r\n" + body.left(4));
    else if (from == QLatin1String("receiving without length, ETag only"))
        connection.deliver("HTTP/1.1 200 OK\r\nETag: \"a\"\r\n\r\n" + body.left(4));
    else if (from == QLatin1String("receiving without length, ranges only"))
        connection.deliver("HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\n\r\n" + body.left(4));
    else if (from.endsWith(QLatin1String("without length, ETag and ranges")) || from.endsWith(QLatin1String("without length")))
        connection.deliver("HTTP/1.1 200 OK\r\nETag: \"a\"\r\nAccept-Ranges: bytes\r\n\r\n" + body.left(4));
    else if (from == QLatin1String("completed"))
        connection.deliver(header + body);
    else if (from == QLatin1String("failed"))
        connection.deliver("HTTP/1.1 404 Not Found\r\n\r\n");
    // The close after four of ten bytes turns these into a wait for attempt 2. "receiving offline"
    // is not among them and keeps its connection.
    if (from.startsWith(QLatin1String("waiting")) || from == QLatin1String("trying again")
        || from == QLatin1String("paused while waiting") || from == QLatin1String("offline"))
        connection.closeByPeer();
    if (from.startsWith(QLatin1String("paused")) || from.startsWith(QLatin1String("continuing")))
        QVERIFY(transfer.pause());
    // Runs the clock up to the end of the wait, which leaves attempt 2 connecting.
    if (from == QLatin1String("trying again"))
        QVERIFY(clock.advanceToNext());
    // The content is taken away only now, behind the transfer's back: it still believes that four
    // bytes are there.
    if (from.endsWith(QLatin1String("file gone")))
        files.files.remove(path);
    if (from.startsWith(QLatin1String("continuing")))
        QVERIFY(transfer.continueDownload());
    // Taken before the verb, as a continuation has to ask from exactly this byte on.
    const qint64 storedBefore = transfer.stored();
    const int connectsBefore = connection.connects;

    // Built after the setup, so that the list holds only what the verb brought about.
    Events events(transfer);
    // Things that happen to the transfer, and stop, return nothing; their rows have true in the
    // result column to match this.
    bool returned = true;
    // A verb is a call on the transfer or something done by the server, the network or the clock.
    // "next attempt" goes to the nearest timer; where none is set, nextDue is negative and 60 s
    // pass instead, long enough to show that nothing comes.
    if (verb == QLatin1String("start"))
        returned = transfer.start(url, path, Transfer::Mode::New);
    else if (verb == QLatin1String("pause"))
        returned = transfer.pause();
    else if (verb == QLatin1String("continue"))
        returned = transfer.continueDownload();
    else if (verb == QLatin1String("stop"))
        transfer.stop();
    else if (verb == QLatin1String("close by peer"))
        connection.closeByPeer();
    else if (verb == QLatin1String("last byte"))
        connection.deliver(body.mid(4));
    else if (verb == QLatin1String("connection broken"))
        connection.failWith(Connection::ErrorKind::Broken, QStringLiteral("Connection reset by peer"));
    else if (verb == QLatin1String("refused"))
        connection.failWith(Connection::ErrorKind::Refused, QStringLiteral("Connection refused"));
    else if (verb == QLatin1String("certificate refused"))
        connection.failWith(Connection::ErrorKind::Other, QStringLiteral("The certificate has expired"));
    else if (verb == QLatin1String("busy"))
        connection.deliver("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    else if (verb == QLatin1String("busy, not HTTP/1"))
        connection.deliver("HTTP/2.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    else if (verb == QLatin1String("30 s silent"))
        clock.advance(30);
    else if (verb == QLatin1String("29 s silent"))
        clock.advance(29);
    else if (verb == QLatin1String("network gone"))
        reachability.setOnline(false);
    else if (verb == QLatin1String("network back"))
        reachability.setOnline(true);
    else if (verb == QLatin1String("next attempt"))
        clock.advance(clock.nextDue() < 0 ? 60 : clock.nextDue() - clock.now);
    else
        QFAIL("unknown verb");

    QCOMPARE(returned, result);
    QCOMPARE(transfer.state(), next);
    QCOMPARE(events.said, said);
    // Counted rather than read from the state, since a start while connecting opens a new
    // connection without any change of state.
    QCOMPARE(connection.connects > connectsBefore, connects);
    // Only a transfer that is connecting or receiving holds a connection.
    QCOMPARE(connection.State() != Connection::sckClosed,
             next == State::Connecting || next == State::Receiving);
    // Pausing may lose nothing and add nothing: the count stays, and the file holds exactly that
    // many of the first bytes.
    if (next == State::Paused) {
        QCOMPARE(transfer.stored(), storedBefore);
        QCOMPARE(files.files.contains(path), !from.endsWith(QLatin1String("file gone")));
        if (files.files.contains(path))
            QCOMPARE(files.files.value(path), body.left(storedBefore));
    }
    // The failure must not leave an empty or partial file where the removed one was.
    if (next == State::Failed && from.endsWith(QLatin1String("file gone")))
        QVERIFY(!files.files.contains(path));
    // Stopping forgets the counters and the offset, so that the next start cannot inherit them.
    if (next == State::Idle) {
        QCOMPARE(transfer.counters().TotalSize, qint64(0));
        QCOMPARE(transfer.counters().ReceivedPos, qint64(0));
        QVERIFY(!transfer.target().Resuming);
    }
    if (next == State::Waiting)
        QCOMPARE(files.files.value(path), body.left(transfer.stored()));
    // Both ways back into the download have to resume: with four bytes stored the request asks for
    // "bytes=4-", and the target carries the same offset.
    if ((verb == QLatin1String("continue") || verb == QLatin1String("next attempt")) && result
        && next == State::Connecting && connection.connects > connectsBefore) {
        QVERIFY(transfer.target().Resuming);
        QCOMPARE(transfer.target().ResumeOffset, storedBefore);
        QVERIFY(connection.sent.last().contains("\r\nRange: bytes=" + QByteArray::number(storedBefore) + "-\r\n"));
    }
    // A fresh start does the opposite: whatever was stored before, it asks for the whole file and
    // counts from 1.
    if (verb == QLatin1String("start")) {
        QVERIFY(!transfer.target().Resuming);
        QCOMPARE(transfer.counters().ReceivedPos, qint64(1));
        QVERIFY(!connection.sent.last().contains("Range:"));
    }
}

// Attempts that fail while the desktop says the network is down are not counted: far more than
// the twenty that end a download pass, and the next attempt keeps its number.
void TestTransfer::offlineCountsNoAttempts()
{
    // The download first gets a header and four bytes, since without an accepted header a refused
    // connection would fail at once.
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    NetworkReachability reachability;
    transfer.setReachability(&reachability);
    transfer.start(QStringLiteral("http://h/f.bin"), QStringLiteral("f.bin"), Transfer::Mode::New);
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123");
    // Forty rounds, twice the limit, so that failures counted in secret would have ended the
    // download halfway.
    for (int i = 0; i < 2 * RetryPolicy::MaxAttempts; ++i) {
        // The network has to be down before the attempt fails; a failure while online would be
        // counted.
        reachability.setOnline(false);
        // The first round ends the connection that brought the bytes. Later ones begin in
        // Connecting, where an attempt fails by being refused.
        if (i == 0)
            connection.closeByPeer();
        else
            connection.failWith(Connection::ErrorKind::Refused, QStringLiteral("Network is unreachable"));
        QCOMPARE(transfer.state(), State::Waiting);
        QVERIFY(transfer.retry().offline);
        QCOMPARE(transfer.retry().attempt, 2);
        // A negative value means that no timer is set: an offline wait has no end of its own.
        QCOMPARE(clock.nextDue(), -1.0);
        // The return of the network starts the attempt within this very call, as the state below
        // shows.
        reachability.setOnline(true);
        QCOMPARE(transfer.state(), State::Connecting);
    }
    // The first start and one connection for each of the 40 rounds, 41 in all.
    QCOMPARE(connection.connects, 2 * RetryPolicy::MaxAttempts + 1);
    // Bytes 4 to 9 are the six still missing. The answer fits the part kept through all the rounds
    // and completes it.
    connection.deliver("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\nContent-Length: 6\r\n\r\n456789");
    QCOMPARE(transfer.state(), State::Completed);
    QCOMPARE(files.files.value(QStringLiteral("f.bin")), QByteArray("0123456789"));
}

// Twenty attempts in a row that bring nothing end the download as a failure shows, with the
// last attempt's reason; the part stays.
void TestTransfer::twentyAttemptsWithoutProgressFail()
{
    // The first connection counts as attempt 1. It brought four bytes; none of the later ones
    // brings any.
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    Events events(transfer);
    QSignalSpy failed(&transfer, &Transfer::failed);
    transfer.start(QStringLiteral("http://h/f.bin"), QStringLiteral("f.bin"), Transfer::Mode::New);
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123");
    connection.closeByPeer();
    // Adds up the waits as the clock really ran them. Their plain sum is 63 + 780 = 843 s, so the
    // check at the end allows from 674.4 s (a fifth less throughout) to 855.6 s (a fifth more on
    // the first six, while the long ones stop at 60 s).
    double waited = 0;
    // Attempts 2 to 20 make 19 rounds, each of them a wait followed by a failure.
    for (int attempt = 2; attempt <= RetryPolicy::MaxAttempts; ++attempt) {
        QCOMPARE(transfer.state(), State::Waiting);
        QCOMPARE(transfer.retry().attempt, attempt);
        const double before = clock.now;
        QVERIFY(clock.advanceToNext());
        waited += clock.now - before;
        QCOMPARE(transfer.state(), State::Connecting);
        // Two kinds of failure take turns, and both count towards the same limit. Attempt 20 is
        // even and gets the 503, which is why the reason checked below is the server's.
        if (attempt % 2)
            connection.failWith(Connection::ErrorKind::Refused, QStringLiteral("Connection refused"));
        else
            connection.deliver("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    }
    QCOMPARE(transfer.state(), State::Failed);
    QCOMPARE(failed.size(), 1);
    const auto failure = failed.first().first().value<Transfer::Failure>();
    QCOMPARE(failure.kind, Transfer::Failure::ServerError);
    QVERIFY2(failure.reason.contains(QLatin1String("503")), qPrintable(failure.reason));
    // There are 19 waits for 20 attempts, because no wait follows the last one.
    QCOMPARE(events.said.count(QStringLiteral("state Waiting")), RetryPolicy::MaxAttempts - 1);
    QCOMPARE(events.said.last(), QStringLiteral("state Failed"));
    // The four bytes outlive the failure.
    QCOMPARE(files.files.value(QStringLiteral("f.bin")), QByteArray("0123"));
    // 1 + 2 + ... + 32, then 60 s thirteen times, each a fifth either way.
    QVERIFY2(waited >= 0.8 * (63 + 13 * 60) && waited <= 63 * 1.2 + 13 * 60, qPrintable(QString::number(waited)));
}

// Both modes need a file that is there, and the path used by the test is not: one cannot delete
// it, the other cannot measure it.
void TestTransfer::refusedStartChangesNothing_data()
{
    QTest::addColumn<Transfer::Mode>("mode");
    QTest::addColumn<int>("kind");
    QTest::newRow("overwrite") << Transfer::Mode::Overwrite << int(Transfer::Failure::CannotOverwrite);
    QTest::newRow("resume") << Transfer::Mode::Resume << int(Transfer::Failure::CannotResume);
}

// Overwrite that cannot delete and Resume that cannot measure start nothing: a paused transfer
// stays paused with its target and its file.
void TestTransfer::refusedStartChangesNothing()
{
    QFETCH(Transfer::Mode, mode);
    QFETCH(int, kind);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    transfer.start(QStringLiteral("http://h/a.bin"), QStringLiteral("a.bin"), Transfer::Mode::New);
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234");
    QVERIFY(transfer.pause());
    // A copy, taken before the refused start, to hold the target against afterwards.
    const ummmmm::DownloadTarget before = transfer.target();

    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(!transfer.start(QStringLiteral("http://other/b.bin"), QStringLiteral("missing.bin"), mode));
    QCOMPARE(failed.size(), 1);
    const auto failure = failed.first().first().value<Transfer::Failure>();
    QCOMPARE(int(failure.kind), kind);
    // The failure speaks of the start that was refused, with its path and host, and not of the
    // paused download, whose target stays as it was.
    QCOMPARE(failure.path, QStringLiteral("missing.bin"));
    QCOMPARE(failure.host, QStringLiteral("other"));
    QVERIFY(!failure.reason.isEmpty());
    QCOMPARE(transfer.state(), State::Paused);
    QCOMPARE(transfer.target().FullURL, before.FullURL);
    QCOMPARE(transfer.target().SavePath, before.SavePath);
    QCOMPARE(transfer.target().Resuming, before.Resuming);
    QCOMPARE(transfer.target().ResumeOffset, before.ResumeOffset);
    QCOMPARE(transfer.stored(), qint64(5));
    // The one connection is that of the first download; the refused start asked for none.
    QCOMPARE(connection.connects, 1);
    QCOMPARE(files.files.value(QStringLiteral("a.bin")), QByteArray("01234"));
}

// Sets cut connections against closed ones, with and without a length, and lists all that is said
// from the start on.
void TestTransfer::connectionCut_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("cut");  // or closed as connections close
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QByteArray>("stored");

    // Without a length the body lasts until the connection closes, so how it closes decides
    // whether it is whole.
    const QByteArray noLength = "HTTP/1.0 200 OK\r\n\r\nsome bytes";
    const QByteArray length = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n";
    const QStringList receiving{"state Connecting", "state Receiving"};
    const QStringList waiting{"state Waiting", "waiting for attempt 2"};
    // Not whole, and the rest is asked for after a wait.
    QTest::newRow("no length, cut") << noLength << true << receiving + waiting << QByteArray("some bytes");
    // The same bytes as above, but an orderly close is the end that such a body is meant to have.
    QTest::newRow("no length, closed") << noLength << false
                                       << receiving + QStringList{"peer closed", "state Completed"}
                                       << QByteArray("some bytes");
    // The length was reached before the cut. The transfer is Completed by then, and the cut adds
    // nothing to the list.
    QTest::newRow("length, all there, cut") << length + "0123456789" << true
                                            << receiving + QStringList{"state Completed"}
                                            << QByteArray("0123456789");
    // With a length, a cut halfway is told as "peer closed" too, which the row without a length
    // does not say.
    QTest::newRow("length, short, cut") << length + "01234" << true
                                        << receiving + QStringList{"peer closed"} + waiting << QByteArray("01234");
    // A header without its end is no answer: the state goes from Connecting to Failed, and no file
    // is made.
    QTest::newRow("header cut") << QByteArray("HTTP/1.0 200 OK\r\nContent-") << true
                                << QStringList{"state Connecting", "failed ServerError", "state Failed"}
                                << QByteArray();
}

void TestTransfer::connectionCut()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, cut);
    QFETCH(QStringList, said);
    QFETCH(QByteArray, stored);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    Events events(transfer);
    // An https address, since TLS announces an orderly close and so lets a cut be told from it.
    // The fake connection plays either one.
    transfer.start(QStringLiteral("https://h/f"), QStringLiteral("f"), Transfer::Mode::New);
    connection.deliver(response);
    if (cut)
        connection.cutByPeer(QStringLiteral("cut off"));
    else
        connection.closeByPeer();
    QCOMPARE(events.said, said);
    QCOMPARE(files.files.value(QStringLiteral("f")), stored);
}

// The rows differ in how far the answer gets. Up to an accepted header the old file must survive,
// and from there on the new one counts, even unfinished.
void TestTransfer::overwriteKeepsFileUntilAccepted_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("then");  // "close" by the server, "stop", "error" of the connection, or ""
    QTest::addColumn<qint64>("freeBytes");  // what the file system says is free; -1: it cannot say
    QTest::addColumn<State>("state");
    QTest::addColumn<QByteArray>("file");  // empty: the old file, untouched

    const QByteArray ok = "HTTP/1.1 200 OK\r\nETag: \"new\"\r\nContent-Length: 10\r\n\r\n";
    // The answer has a body of its own, "no!", which must not end up in the file.
    QTest::newRow("error status") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!")
                                  << "close" << qint64(-1) << State::Failed << QByteArray();
    // Two different Location fields leave no single place to go, so the redirect fails at once,
    // without waiting for a close.
    QTest::newRow("refused redirect")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: /a\r\nLocation: /b\r\n\r\n") << "" << qint64(-1)
        << State::Failed << QByteArray();
    QTest::newRow("header without end") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << "close" << qint64(-1)
                                        << State::Failed << QByteArray();
    QTest::newRow("connection refused") << QByteArray() << "error" << qint64(-1) << State::Failed << QByteArray();
    QTest::newRow("stopped while connecting") << QByteArray() << "stop" << qint64(-1) << State::Idle
                                              << QByteArray();
    // The old file's 20 bytes are free again once the new file has taken its place.
    QTest::newRow("too big even in the old file's room")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n") << "" << qint64(5) << State::Failed
        << QByteArray();
    // The old file's 20 bytes count as room in this row and the one before: 5 + 20 = 25. The 26
    // bytes above miss that by one, while these 10 fit, though they are more than the 5 free.
    QTest::newRow("fits in the old file's room") << ok + "0123456789" << "" << qint64(5) << State::Completed
                                                 << QByteArray("0123456789");
    QTest::newRow("whole new file") << ok + "0123456789" << "" << qint64(-1) << State::Completed
                                    << QByteArray("0123456789");
    // Cut after its header, the new file stays to be continued.
    QTest::newRow("cut after the header") << ok + "0123" << "close" << qint64(-1) << State::Waiting
                                          << QByteArray("0123");
    // Stopping does not bring the old file back: it was given up with the header, and the part of
    // the new one stays.
    QTest::newRow("stopped after the header") << ok + "0123" << "stop" << qint64(-1) << State::Idle
                                              << QByteArray("0123");
    // A busy server's wait comes before any header: the file is asked for whole again, and the
    // old one stays until that answer is accepted.
    const QByteArray busy = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n";
    QTest::newRow("busy, waiting") << busy << "" << qint64(-1) << State::Waiting << QByteArray();
    QTest::newRow("busy, then the next attempt") << busy << "next attempt" << qint64(-1) << State::Completed
                                                 << QByteArray("0123456789");
    // Pausing during such a wait must not turn the overwrite into a resume of the old file's
    // bytes.
    QTest::newRow("busy, then paused and continued") << busy << "pause, continue" << qint64(-1)
                                                     << State::Completed << QByteArray("0123456789");
}

// Overwrite leaves the old file as it is, attributes and all, until an answer's header is
// accepted; from then on the file is the new one.
void TestTransfer::overwriteKeepsFileUntilAccepted()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, then);
    QFETCH(qint64, freeBytes);
    QFETCH(State, state);
    QFETCH(QByteArray, file);
    MemoryFiles files;
    // Rows with -1 leave the setting alone, which stands for a file system that cannot say.
    if (freeBytes >= 0)
        files.freeBytes = freeBytes;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    const QString url = QStringLiteral("http://h/f.bin"), path = QStringLiteral("f.bin");
    const QByteArray old = "the old file's bytes";
    files.files[path] = old;
    KeptAttributes oldAttributes;
    // Another origin and tag than the new download has, so the attributes show which of the two
    // files they belong to.
    oldAttributes.originUrl = QStringLiteral("http://old/f.bin");
    oldAttributes.etag = "\"old\"";
    files.attributes[path] = oldAttributes;

    QVERIFY(transfer.start(url, path, Transfer::Mode::Overwrite));
    // Accepting the start touches nothing yet; the old bytes have to be there while the request is
    // on its way.
    QCOMPARE(files.files.value(path), old);
    connection.deliver(answer);
    if (then == QLatin1String("close"))
        connection.closeByPeer();
    else if (then == QLatin1String("stop"))
        transfer.stop();
    else if (then == QLatin1String("error"))
        emit connection.Error(QStringLiteral("Connection refused"));
    // Two rows go on from the wait for a busy server. They must still find the old file there, and
    // both end in the same full answer.
    if (then == QLatin1String("next attempt") || then == QLatin1String("pause, continue")) {
        QCOMPARE(transfer.state(), State::Waiting);
        QCOMPARE(files.files.value(path), old);
        if (then == QLatin1String("next attempt")) {
            // Five seconds is what Retry-After asked for, so the attempt has to be due exactly
            // now.
            clock.advance(5);
        } else {
            QVERIFY(transfer.pause());
            QVERIFY(transfer.continueDownload());
        }
        QCOMPARE(connection.connects, 2);
        // Nothing of the new file is stored yet. A range here would join the old file's 20 bytes
        // to the new ones.
        QVERIFY(!connection.sent.last().contains("Range:"));
        QCOMPARE(files.files.value(path), old);
        connection.deliver("HTTP/1.1 200 OK\r\nETag: \"new\"\r\nContent-Length: 10\r\n\r\n0123456789");
    }

    QCOMPARE(transfer.state(), state);
    QCOMPARE(files.files.value(path), file.isEmpty() ? old : file);
    // Content and attributes have to change together: an old tag beside new bytes would later
    // vouch for the wrong file.
    QCOMPARE(files.attributes.value(path).etag, file.isEmpty() ? oldAttributes.etag : QByteArray("\"new\""));
    // No file is left beside it.
    QCOMPARE(files.files.size(), 1);
}

// The empty body has its own row because it brings no byte to write: the download must still not
// pass off the other file as its own.
void TestTransfer::fileAppearedMeanwhileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("with a body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nzzzz");
    QTest::newRow("empty") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
}

// The path was free when it was chosen; a file that another window or program put there before
// the answer came is no part of this download.
void TestTransfer::fileAppearedMeanwhileIsLeftAlone()
{
    QFETCH(QByteArray, answer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    // Real files in a temporary directory, because the point is a file that comes into being on
    // disk outside the transfer.
    FileService files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    Events events(transfer);
    // The path is still free, so the start is accepted. The clash can only show when the answer
    // comes.
    QVERIFY(transfer.start(QStringLiteral("http://h/f.bin"), path, Transfer::Mode::New));
    QFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("0123456789");
    other.close();
    connection.deliver(answer);
    // The header is accepted before the file is made, so Receiving is said first and the failure
    // follows it.
    QCOMPARE(events.said, (QStringList{"state Connecting", "state Receiving", "failed FileAppeared", "state Failed"}));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("0123456789"));
    // No attributes may be left on a file that is not this download's; a later resume would trust
    // them.
    QCOMPARE(files.kept(path).originUrl, QString());
    QCOMPARE(connection.State(), int(Connection::sckClosed));
}

void TestTransfer::slotEndsOrRestarts_data()
{
    QTest::addColumn<QString>("answer");    // what the server does last
    QTest::addColumn<QString>("heard");     // the signal whose slot calls the verb
    QTest::addColumn<bool>("restart");      // start() another download in the slot, else stop()
    QTest::addColumn<QStringList>("said");  // what follows the verb: its own signals alone

    const QStringList idle{QStringLiteral("state Idle")};
    const QStringList connecting{QStringLiteral("state Connecting")};
    // Builds one row from the answer, the signal to act on and the verb, and works out what the
    // verb itself will say.
    auto row = [&](const char *answer, const char *heard, bool restart) {
        // A redirect is heard while connecting already: a new download says nothing of that.
        const QStringList said = !restart ? idle : QLatin1String(heard) == QLatin1String("redirected") ? QStringList() : connecting;
        QTest::addRow("%s, %s: %s", answer, heard, restart ? "start" : "stop")
            << QString::fromLatin1(answer) << QString::fromLatin1(heard) << restart << said;
    };
    // Every signal is tried with both verbs, stop first and then a new start.
    for (const bool restart : {false, true}) {
        // The header and the whole body in one read.
        row("one read", "state Receiving", restart);
        row("one read", "header", restart);
        row("one read", "progressed", restart);
        // Closed before the end: a wait for the next attempt.
        row("close", "peer closed", restart);
        row("close", "state Waiting", restart);
        row("close", "waiting", restart);
        row("404", "failed", restart);
        row("redirect", "redirected", restart);
        // A continuation answered with another version of the file.
        row("new version", "new version", restart);
    }
}

// A slot that stops the transfer or starts another one from inside any signal ends the attempt
// there: nothing of it is said or written afterwards, no hop of it asked for, and the new
// download runs as if started from outside.
void TestTransfer::slotEndsOrRestarts()
{
    QFETCH(QString, answer);
    QFETCH(QString, heard);
    QFETCH(bool, restart);
    QFETCH(QStringList, said);

    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    const QString url = QStringLiteral("http://h/f.bin"), path = QStringLiteral("f.bin");
    const QString otherPath = QStringLiteral("other.bin");
    const QByteArray length = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
    Transfer::Mode mode = Transfer::Mode::New;
    // A changed file can only be noticed by a continuation, so four bytes with the tag "1" are put
    // there first. The answer below comes with "2".
    if (answer == QLatin1String("new version")) {
        files.files[path] = "0123";
        files.keep(path, {.originUrl = url, .etag = "\"1\""});
        mode = Transfer::Mode::Resume;
    }

    QStringList heardAll;
    // Keeps signals of the setup, such as the one from the first start, from setting off the verb.
    bool armed = false;
    QByteArray fileThen;
    int connectsThen = 0;
    qsizetype requestsThen = 0;
    // All signals come through here. It notes each one and, on the first match once armed, calls
    // the verb from inside that slot.
    auto hear = [&](const QString &what) {
        heardAll += what;
        if (!armed || what != heard)
            return;
        // Cleared before the verb is called, because the new download's signals run through here
        // too, and its own "state Receiving" would start yet another one.
        armed = false;
        // What the file holds at this moment is what it must hold to the end, as the ended attempt
        // may not write again.
        fileThen = files.files.value(path);
        // The marker goes in before the verb, so that the signals said during the call already
        // stand behind it.
        heardAll += QStringLiteral("-> verb");
        if (restart)
            QVERIFY(transfer.start(QStringLiteral("http://h2/other.bin"), otherPath, Transfer::Mode::New));
        else
            transfer.stop();
        // Counted after the verb, so a new start's own connection is included and any later one
        // would show.
        connectsThen = connection.connects;
        requestsThen = connection.sent.size();
    };
    connect(&transfer, &Transfer::stateChanged, this, [&](State state) {
        hear(QStringLiteral("state ") + QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(state))));
    });
    connect(&transfer, &Transfer::headerReceived, this, [&] { hear(QStringLiteral("header")); });
    connect(&transfer, &Transfer::progressed, this, [&] { hear(QStringLiteral("progressed")); });
    connect(&transfer, &Transfer::peerClosed, this, [&] { hear(QStringLiteral("peer closed")); });
    connect(&transfer, &Transfer::waiting, this, [&] { hear(QStringLiteral("waiting")); });
    connect(&transfer, &Transfer::failed, this, [&] { hear(QStringLiteral("failed")); });
    connect(&transfer, &Transfer::redirected, this, [&] { hear(QStringLiteral("redirected")); });
    connect(&transfer, &Transfer::serverFileChanged, this, [&] { hear(QStringLiteral("new version")); });

    QVERIFY(transfer.start(url, path, mode));
    // A close needs an accepted header and a part before it; otherwise it would be a failure and
    // not a wait.
    if (answer == QLatin1String("close"))
        connection.deliver(length + "0123");
    armed = true;
    if (answer == QLatin1String("one read"))
        connection.deliver(length + "0123456789");
    else if (answer == QLatin1String("close"))
        connection.closeByPeer();
    else if (answer == QLatin1String("404"))
        connection.deliver("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    else if (answer == QLatin1String("redirect"))
        connection.deliver("HTTP/1.1 302 Found\r\nLocation: http://h/g.bin\r\nContent-Length: 0\r\n\r\n");
    else if (answer == QLatin1String("new version"))
        connection.deliver("HTTP/1.1 200 OK\r\nETag: \"2\"\r\nContent-Length: 10\r\n\r\n0123456789");
    // If the signal was not said at all, the verb has not run, and the checks below would compare
    // values from before it.
    QVERIFY2(!armed, "the signal was not heard");
    // Looks at the log anew with each call, since signals can still be added between two checks.
    const auto afterVerb = [&] { return heardAll.mid(heardAll.indexOf(QStringLiteral("-> verb")) + 1); };
    QCOMPARE(afterVerb(), said);
    QCOMPARE(files.files.value(path), fileThen);
    // No retry and no hop of the redirect may connect once the verb has ended the attempt.
    QCOMPARE(connection.connects, connectsThen);
    // The new download's own request goes out once the slot has returned.
    QCOMPARE(connection.sent.size(), requestsThen + (restart ? 1 : 0));

    if (!restart) {
        QCOMPARE(transfer.state(), State::Idle);
        QCOMPARE(connection.State(), int(Connection::sckClosed));
        // No attempt of the stopped download comes later.
        clock.advance(120);
        // The 120 s are twice the longest wait between attempts, so a timer left behind by the
        // stopped download would have fired.
        QCOMPARE(connection.connects, connectsThen);
        QCOMPARE(afterVerb(), said);
        return;
    }
    QCOMPARE(transfer.state(), State::Connecting);
    QCOMPARE(connection.host, QStringLiteral("h2"));
    QVERIFY(connection.sent.last().startsWith("GET /other.bin HTTP/1.1\r\n"));
    const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n";
    connection.deliver(header + "new");
    // The new download runs its full course, and nothing of the ended one is mixed in between.
    QCOMPARE(afterVerb(), said + QStringList({"state Receiving", "header", "progressed", "state Completed"}));
    QCOMPARE(transfer.state(), State::Completed);
    // Only the new answer's header is left. Its last four characters, the end of the line and the
    // blank line, are not part of the text.
    QCOMPARE(transfer.counters().HeaderText, header.chopped(4));
    QCOMPARE(files.files.value(otherPath), QByteArray("new"));
    QCOMPARE(files.files.value(path), fileThen);
}

// The three signals that a single read brings, each with two verbs that have nothing to do at that
// point and with a delete.
void TestTransfer::everyObserverHearsTheSameOrder_data()
{
    QTest::addColumn<QString>("heard");  // the signal in whose slot the first observer acts
    QTest::addColumn<QString>("verb");   // what it calls there: a verb that does nothing, or delete
    for (const char *heard : {"state Receiving", "header", "progressed"}) {
        for (const char *verb : {"continueDownload", "downloadNewVersion", "delete"})
            QTest::addRow("%s, %s", heard, verb) << QString::fromLatin1(heard) << QString::fromLatin1(verb);
    }
}

// A slot of one observer that calls a verb which does nothing leaves the order of the signals as
// it was: every observer hears each signal before the next goes out, and none hears the rest of
// the step from inside another's slot. A transfer deleted in a slot says nothing more.
void TestTransfer::everyObserverHearsTheSameOrder()
{
    QFETCH(QString, heard);
    QFETCH(QString, verb);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    // On the heap, so that a slot can delete it while it is sending a signal.
    auto *transfer = new Transfer(files, clock, connection);
    QStringList first, second;
    bool acted = false;
    // Connects one observer to the signals. Qt calls slots in the order of their connection, so
    // the observer added first hears each signal first.
    const auto observe = [&](QStringList *log, bool acts) {
        // The log and acts are copied because they are parameters and end with this call. transfer
        // is taken by reference, so that the slot which deletes it also clears the test's own
        // pointer.
        const auto hear = [=, &acted, &transfer](const QString &what) {
            *log += what;
            // The exchange is reached only for the acting observer and the right signal, so it
            // marks the one time the verb is called.
            if (!acts || what != heard || std::exchange(acted, true))
                return;
            if (verb == QLatin1String("continueDownload"))
                QVERIFY(!transfer->continueDownload());
            else if (verb == QLatin1String("downloadNewVersion"))
                QVERIFY(!transfer->downloadNewVersion());
            else
                delete std::exchange(transfer, nullptr);
        };
        connect(transfer, &Transfer::stateChanged, this, [=](State state) {
            hear(QStringLiteral("state ") + QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(state))));
        });
        connect(transfer, &Transfer::headerReceived, this, [=] { hear(QStringLiteral("header")); });
        connect(transfer, &Transfer::progressed, this, [=] { hear(QStringLiteral("progressed")); });
    };
    // The acting observer has to come first: what its slot does can then still change what the
    // second one hears.
    observe(&first, true);
    observe(&second, false);
    QVERIFY(transfer->start(QStringLiteral("http://h/f.bin"), QStringLiteral("f.bin"), Transfer::Mode::New));
    // Header and whole body in one read, so every later signal comes from this one call, with the
    // slot's verb in the middle of it.
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
    QVERIFY(acted);
    const QStringList all{"state Connecting", "state Receiving", "header", "progressed", "state Completed"};
    if (verb == QLatin1String("delete")) {
        // The signal of the slot that deleted it is the last heard; the second observer's slot
        // for it is not called once the sender is gone.
        QCOMPARE(first, all.first(all.indexOf(heard) + 1));
        // If the delete happens at "header", the first has heard Connecting, Receiving and header,
        // the second only the two states.
        QCOMPARE(second, all.first(all.indexOf(heard)));
        return;
    }
    QCOMPARE(first, all);
    QCOMPARE(second, all);
    QCOMPARE(transfer->state(), State::Completed);
    // Reached by the rows that do not delete it in a slot; the others have returned above.
    delete transfer;
}

void TestTransfer::bytesArrivingInsideASlotFollowTheOnesBefore_data()
{
    QTest::addColumn<QString>("heard");  // the signal whose slot runs while the rest arrives
    QTest::newRow("state Receiving") << QStringLiteral("state Receiving");
    QTest::newRow("header") << QStringLiteral("header");
    QTest::newRow("progressed") << QStringLiteral("progressed");
}

// A slot that runs an event loop of its own (a message box that waits) lets the connection's
// next bytes in while the transfer is still saying what the ones before did: they are stored
// after those, never in their place.
void TestTransfer::bytesArrivingInsideASlotFollowTheOnesBefore()
{
    QFETCH(QString, heard);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QStringList said;
    bool delivered = false;
    auto hear = [&](const QString &what) {
        said += what;
        // "progressed" comes a second time for the rest. Without the exchange that signal would
        // deliver the rest once more.
        if (what != heard || std::exchange(delivered, true))
            return;
        // Runs while the first delivery is still on the stack, much as a nested event loop would
        // let it in.
        connection.deliver("456789");
    };
    connect(&transfer, &Transfer::stateChanged, this, [&](State state) {
        hear(QStringLiteral("state ") + QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(state))));
    });
    connect(&transfer, &Transfer::headerReceived, this, [&] { hear(QStringLiteral("header")); });
    connect(&transfer, &Transfer::progressed, this, [&] { hear(QStringLiteral("progressed")); });
    QVERIFY(transfer.start(QStringLiteral("http://h/f.bin"), QStringLiteral("f.bin"), Transfer::Mode::New));
    // Four of ten bytes: the download cannot be complete without those that come in through the
    // slot.
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123");
    QVERIFY(delivered);
    QCOMPARE(files.files.value(QStringLiteral("f.bin")), QByteArray("0123456789"));
    QCOMPARE(transfer.state(), State::Completed);
    // The list is the same whichever slot let the rest in: the header is said once, then
    // "progressed" for each of the two deliveries.
    QCOMPARE(said, (QStringList{"state Connecting", "state Receiving", "header", "progressed", "progressed",
                                "state Completed"}));
}

void TestTransfer::answerHeaderTellsWhatEndedIt_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");  // one per connection, in turn; empty: a close
    QTest::addColumn<QByteArray>("expected");

    // Written without the blank line, because the shown text leaves it out; a row adds it where
    // the same text is sent as an answer.
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0";
    const QByteArray moved = "HTTP/1.1 302 Found\r\nLocation: http://other/f.bin\r\nContent-Length: 0";
    QTest::newRow("404 on a new start") << QList<QByteArray>{notFound + "\r\n\r\n"} << notFound;
    // The redirect's header is not lost when the next answer comes: both are shown, with a blank
    // line between them.
    QTest::newRow("404 after a redirect") << QList<QByteArray>{moved + "\r\n\r\n", notFound + "\r\n\r\n"}
                                          << moved + "\r\n\r\n" + notFound;
    // The connection closes before any answer, so there is no header to show.
    QTest::newRow("no answer") << QList<QByteArray>{QByteArray()} << QByteArray();
}

// A failed answer's header is there to be shown, though headerReceived, which is for an accepted
// one, did not say it.
void TestTransfer::answerHeaderTellsWhatEndedIt()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QByteArray, expected);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy headers(&transfer, &Transfer::headerReceived);
    transfer.start(QStringLiteral("http://h/f.bin"), QStringLiteral("f.bin"), Transfer::Mode::New);
    // The redirect makes the transfer connect again on the same fake connection, so the next
    // answer in the list reaches the new request.
    for (const QByteArray &answer : std::as_const(answers)) {
        if (answer.isEmpty())
            connection.closeByPeer();
        else
            connection.deliver(answer);
    }
    QCOMPARE(transfer.state(), State::Failed);
    QCOMPARE(transfer.answerHeader(), expected);
    // Neither the redirect nor the 404 counts as accepted, so anyone who wants such a header has
    // to ask answerHeader.
    QCOMPARE(headers.size(), 0);
    // The next request's answer is its own.
    transfer.start(QStringLiteral("http://h/g.bin"), QStringLiteral("g.bin"), Transfer::Mode::New);
    // The new start clears it at once and does not wait for its own answer.
    QVERIFY(transfer.answerHeader().isEmpty());
}

// Makes a main function with a QCoreApplication, which gives the sockets and timers an event loop
// without needing a display. The include after it brings in the meta-object code, which a Q_OBJECT
// class in a .cpp file needs.
QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"

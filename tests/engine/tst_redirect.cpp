#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Redirect.h"
#include "transfer/Request.h"
#include "transfer/Transfer.h"

using Kind = Redirect::Decision::Kind;
Q_DECLARE_METATYPE(Redirect::Decision::Kind)

namespace {

// A download across three scripted servers, the third speaking TLS. Replies and routes name
// the servers "{one}", "{two}" and "{tls}"; a route is the server and the path asked ("one/a").
struct Journey
{
    QList<QPair<QString, QByteArray>> routes = {};
    QByteArray existing = {};        // the file before, continued; null: a new download
    QStringList asked = {};          // the routes asked, in order
    QByteArray file = {};            // the file after; null: none
    QString refusal = {};            // a part of the failure's reason; empty: stored
    bool resumeRefused = false;
};

QByteArray moved(const QByteArray &status, const QByteArray &location)
{
    // A body of its own, which must never reach the file.
    const QByteArray body = "<a href=\"" + location + "\">moved</a>";
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nLocation: " + location
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray partial(const QByteArray &content, qint64 from)
{
    const QByteArray part = content.mid(from);
    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-"
           + QByteArray::number(content.size() - 1) + "/" + QByteArray::number(content.size())
           + "\r\nContent-Length: " + QByteArray::number(part.size()) + "\r\n\r\n" + part;
}

}

Q_DECLARE_METATYPE(Journey)

// What the server does with the redirect's connection after its header.
// ClosesAfterAnInterimAnswer: the next request was taken, answered "100 Continue", and the
// connection closed; the server had the request, so it is not asked again behind its back.
enum class Then { Answers, ClosesInsideTheBody, ClosesBeforeTheAnswer, ClosesAfterAnInterimAnswer };
Q_DECLARE_METATYPE(Then)

class TestRedirect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decide_data();
    void decide();
    void follow_data();
    void follow();
    void keptConnection_data();
    void keptConnection();

private:
    QTemporaryDir m_certificates;
};

void TestRedirect::initTestCase()
{
    QString why;
    QVERIFY2(TlsSite::makeCertificates(m_certificates.path(), &why), qPrintable(why));
}

void TestRedirect::decide_data()
{
    QTest::addColumn<QString>("hopUrl");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("hopsFollowed");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("next");     // Follow: the URL asked next
    QTest::addColumn<QString>("message");  // Refuse: a part of the message

    const QString base = QStringLiteral("http://h:81/a/b/c.zip?x=1");
    auto located = [](const QByteArray &status, const QByteArray &location) {
        return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nLocation: " + location
               + "\r\nContent-Length: 0";
    };
    auto follow = [&](const char *name, const QByteArray &location, const QString &next) {
        QTest::newRow(name) << base << located("302 Found", location) << 0 << Kind::Follow << next
                            << QString();
    };
    auto refuse = [&](const char *name, const QString &hop, const QByteArray &header,
                      const QString &message) {
        QTest::newRow(name) << hop << header << 0 << Kind::Refuse << QString() << message;
    };

    for (const char *status : {"301 Moved Permanently", "302 Found", "303 See Other",
                               "307 Temporary Redirect", "308 Permanent Redirect"}) {
        QTest::addRow("%s, absolute", status)
            << base << located(status, "http://mirror.example/pub/c.zip") << 0 << Kind::Follow
            << "http://mirror.example/pub/c.zip" << QString();
        QTest::addRow("%s, relative", status)
            << base << located(status, "../d/c.zip") << 0 << Kind::Follow << "http://h:81/a/d/c.zip"
            << QString();
    }
    follow("network-path", "//other:8080/p/q", "http://other:8080/p/q");
    follow("absolute path", "/p/q?r=s", "http://h:81/p/q?r=s");
    follow("same folder", "d.zip", "http://h:81/a/b/d.zip");
    follow("query only", "?y=2", "http://h:81/a/b/c.zip?y=2");
    follow("dot segments past the root", "../../../../z", "http://h:81/z");
    follow("http to https", "https://h/c.zip", "https://h/c.zip");
    follow("scheme in capitals", "HTTP://Mirror.Example/c.zip", "http://mirror.example/c.zip");
    follow("fragment dropped", "/c.zip#part", "http://h:81/c.zip");
    follow("user name dropped", "http://user:secret@mirror/c.zip", "http://mirror/c.zip");
    follow("blank around the value", "  /c.zip\t", "http://h:81/c.zip");
    follow("percent-encoded stays encoded", "/a%20b/%0D%0A", "http://h:81/a%20b/%0D%0A");
    follow("raw UTF-8 path", "/d/\xc3\xbc", "http://h:81/d/%C3%BC");
    follow("raw Latin-1 path", "/d/\xfc", "http://h:81/d/%FC");
    follow("Unicode host", "http://b\xc3\xbc" "cher.example/x", "http://xn--bcher-kva.example/x");
    follow("IPv6 host", "http://[::1]:8080/x", "http://[::1]:8080/x");
    QTest::newRow("https to https, relative")
        << "https://h/a/b" << located("301 Moved", "/c") << 0 << Kind::Follow << "https://h/c"
        << QString();
    QTest::newRow("the twentieth redirect is followed")
        << base << located("302 Found", "/n") << 19 << Kind::Follow << "http://h:81/n" << QString();
    QTest::newRow("bare LF lines")
        << base << QByteArray("HTTP/1.1 302 Found\nLocation: /lf\nContent-Length: 0") << 0
        << Kind::Follow << "http://h:81/lf" << QString();
    QTest::newRow("field name in another case")
        << base << QByteArray("HTTP/1.0 301 Moved\r\nLOCATION: /up") << 0 << Kind::Follow
        << "http://h:81/up" << QString();
    QTest::newRow("the same Location twice")
        << base << QByteArray("HTTP/1.1 302 Found\r\nLocation: /x\r\nLocation: /x") << 0
        << Kind::Follow << "http://h:81/x" << QString();

    QTest::newRow("the twenty-first redirect: too many")
        << base << located("302 Found", "/n") << 20 << Kind::Refuse << QString()
        << "too many redirects";
    refuse("https to http", "https://h/a", located("302 Found", "http://h/a"), "from https to http");
    refuse("https to http without a host", "https://h/a",
           located("301 Moved", "http:/elsewhere"), "from https to http");
    for (const char *location : {"file:///etc/passwd", "ftp://h/c.zip", "data:text/plain,hi",
                                 "javascript:alert(1)", "mailto:a@b", "FILE:/etc/passwd"}) {
        QTest::addRow("%s", location) << base << located("302 Found", location) << 0 << Kind::Refuse
                                      << QString() << "not an http or https address";
    }
    refuse("blank inside", base, located("302 Found", "/a b"), "blanks or control characters");
    refuse("tab inside", base, located("302 Found", "/a\tb"), "blanks or control characters");
    refuse("bare CR inside", base, located("302 Found", "/a\rSet-Cookie: x=1"),
           "blanks or control characters");
    refuse("NUL inside", base, located("302 Found", QByteArray("/a\0b", 4)),
           "blanks or control characters");
    refuse("DEL inside", base, located("302 Found", "/a\x7f"), "blanks or control characters");
    refuse("folded onto a second line", base,
           "HTTP/1.1 302 Found\r\nLocation: /a\r\n Set-Cookie: x=1\r\nContent-Length: 0",
           "blanks or control characters");
    refuse("two different Locations", base,
           "HTTP/1.1 302 Found\r\nLocation: /x\r\nLocation: http://evil/", "more than one place");
    // Read as every answer is: the body's end said two ways, on the connection it would be read past.
    refuse("two different lengths", base,
           "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\nContent-Length: 5", "more than one way");
    refuse("a blank before a colon", base, "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length : 5",
           "more than one way");
    refuse("chunks beside a length", base,
           "HTTP/1.1 302 Found\r\nLocation: /x\r\nTransfer-Encoding: chunked\r\nContent-Length: 5",
           "more than one way");
    refuse("no host", base, located("302 Found", "http:///x"), "names no host");
    refuse("port out of range", base, located("302 Found", "http://h:99999/"), "not a valid address");
    refuse("unreadable host", base, located("302 Found", "http://a%zz/"), "not a valid address");
    refuse("empty", base, located("302 Found", ""), "not a valid address");

    for (const char *status : {"200 OK", "206 Partial Content", "300 Multiple Choices",
                               "304 Not Modified", "305 Use Proxy", "404 Not Found"}) {
        QTest::addRow("%s with a Location is not a redirect", status)
            << base << located(status, "/x") << 0 << Kind::NotRedirect << QString() << QString();
    }
    QTest::newRow("302 without Location")
        << base << QByteArray("HTTP/1.1 302 Found\r\nContent-Length: 0") << 0 << Kind::NotRedirect
        << QString() << QString();
    QTest::newRow("X-Location: is another field")
        << base << QByteArray("HTTP/1.1 302 Found\r\nX-Location: /x") << 0 << Kind::NotRedirect
        << QString() << QString();
    QTest::newRow("not HTTP")
        << base << QByteArray("SSH-2.0\r\nLocation: /x") << 0 << Kind::NotRedirect << QString()
        << QString();
}

void TestRedirect::decide()
{
    QFETCH(QString, hopUrl);
    QFETCH(QByteArray, header);
    QFETCH(int, hopsFollowed);
    QFETCH(Kind, kind);
    QFETCH(QString, next);
    QFETCH(QString, message);

    const Redirect::Decision d = Redirect::Decide(hopUrl, header, hopsFollowed);
    QCOMPARE(d.kind, kind);
    QCOMPARE(d.url, next);
    if (kind == Kind::Refuse) {
        QVERIFY2(d.message.contains(message), qPrintable(d.message));
        // The message says where the redirect came from, and nothing of a Location that
        // could break the line.
        QVERIFY2(d.message.contains(QUrl(hopUrl).host()), qPrintable(d.message));
        for (QChar c : d.message)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(d.message));
    } else {
        QVERIFY(d.message.isEmpty());
    }
}

void TestRedirect::follow_data()
{
    QTest::addColumn<Journey>("j");
    const QByteArray body = TestFiles::pattern(30000, 5);
    const QByteArray file = ScriptedServer::response200(body);
    const QByteArray head = body.left(12000);

    for (const char *status : {"301 Moved Permanently", "302 Found", "303 See Other",
                               "307 Temporary Redirect", "308 Permanent Redirect"}) {
        QTest::addRow("%s to another server", status) << Journey{
            .routes = {{"one/a", moved(status, "http://{two}/b/c.bin")}, {"two/b/c.bin", file}},
            .asked = {"one/a", "two/b/c.bin"}, .file = body};
        QTest::addRow("%s, relative", status) << Journey{
            .routes = {{"one/a/x", moved(status, "../b/c.bin")}, {"one/b/c.bin", file}},
            .asked = {"one/a/x", "one/b/c.bin"}, .file = body};
    }
    QTest::newRow("network-path reference") << Journey{
        .routes = {{"one/a", moved("302 Found", "//{two}/c")}, {"two/c", file}},
        .asked = {"one/a", "two/c"}, .file = body};
    QTest::newRow("three redirects") << Journey{
        .routes = {{"one/a", moved("301 Moved", "/b")}, {"one/b", moved("307 Temporary", "http://{two}/c/")},
                   {"two/c/", moved("308 Permanent", "d")}, {"two/c/d", file}},
        .asked = {"one/a", "one/b", "two/c/", "two/c/d"}, .file = body};
    QTest::newRow("headers in bare LF lines") << Journey{
        .routes = {{"one/a", "HTTP/1.1 302 Found\nLocation: /b\nContent-Length: 0\n\n"},
                   {"one/b", "HTTP/1.1 200 OK\nContent-Length: 5\n\nabcde"}},
        .asked = {"one/a", "one/b"}, .file = "abcde"};
    QTest::newRow("continuation asks for the same range at the new place") << Journey{
        .routes = {{"one/a", moved("302 Found", "http://{two}/b")}, {"two/b", partial(body, head.size())}},
        .existing = head, .asked = {"one/a", "two/b"}, .file = body};
    QTest::newRow("continuation refused at the new place") << Journey{
        .routes = {{"one/a", moved("302 Found", "/b")}, {"one/b", file}},
        .existing = head, .asked = {"one/a", "one/b"}, .file = head, .resumeRefused = true};
    Journey twenty{.file = body};
    for (int i = 0; i < 20; ++i) {
        twenty.routes.append({QStringLiteral("one/%1").arg(i), moved("302 Found", QByteArray::number(i + 1))});
        twenty.asked.append(QStringLiteral("one/%1").arg(i));
    }
    twenty.routes.append({"one/20", file});
    twenty.asked.append("one/20");
    QTest::newRow("twenty redirects, then the file") << twenty;
    Journey loop{.routes = {{"one/a", moved("302 Found", "/b")}, {"one/b", moved("301 Moved", "http://{one}/a")}},
                 .existing = head, .file = head, .refusal = "too many redirects"};
    for (int i = 0; i <= Redirect::MaxHops; ++i)
        loop.asked.append(i % 2 ? "one/b" : "one/a");
    QTest::newRow("a loop") << loop;
    QTest::newRow("file: Location") << Journey{
        .routes = {{"one/a", moved("302 Found", "file:///etc/passwd")}},
        .existing = head, .asked = {"one/a"}, .file = head, .refusal = "not an http or https address"};
    QTest::newRow("ftp: Location") << Journey{
        .routes = {{"one/a", moved("301 Moved", "ftp://{two}/c.bin")}},
        .asked = {"one/a"}, .refusal = "not an http or https address"};
    QTest::newRow("Location with CR LF in it") << Journey{
        .routes = {{"one/a", "HTTP/1.1 302 Found\r\nLocation: /b\r\n Set-Cookie: a=1\r\nContent-Length: 0\r\n\r\n"},
                   {"one/b", file}},
        .existing = head, .asked = {"one/a"}, .file = head, .refusal = "blanks or control characters"};
    QTest::newRow("Location with a CR in it") << Journey{
        .routes = {{"one/a", "HTTP/1.1 302 Found\r\nLocation: /b\rSet-Cookie: a=1\r\n\r\n"}, {"one/b", file}},
        .asked = {"one/a"}, .refusal = "blanks or control characters"};
    QTest::newRow("http to https") << Journey{
        .routes = {{"one/a", moved("302 Found", "https://{tls}/b")}, {"tls/b", file}},
        .asked = {"one/a", "tls/b"}, .file = body};
    QTest::newRow("https to https, relative, continued") << Journey{
        .routes = {{"tls/a/", moved("301 Moved", "b")}, {"tls/a/b", partial(body, head.size())}},
        .existing = head, .asked = {"tls/a/", "tls/a/b"}, .file = body};
    QTest::newRow("https to http") << Journey{
        .routes = {{"tls/a", moved("302 Found", "http://{one}/b")}, {"one/b", file}},
        .existing = head, .asked = {"tls/a"}, .file = head, .refusal = "from https to http"};
    QTest::newRow("https to http, after http to https") << Journey{
        .routes = {{"one/a", moved("302 Found", "https://{tls}/b")}, {"tls/b", moved("307 Temporary", "http://{two}/c")},
                   {"two/c", file}},
        .asked = {"one/a", "tls/b"}, .refusal = "from https to http"};
    QTest::newRow("a redirect refused after one followed") << Journey{
        .routes = {{"one/a", moved("302 Found", "http://{two}/b")}, {"two/b", moved("302 Found", "data:,x")}},
        .existing = head, .asked = {"one/a", "two/b"}, .file = head, .refusal = "not an http or https address"};
}

// Every hop is asked with the request the download's own URL would get, for the hop's URL; the
// redirects' bodies never reach the file; a refusal leaves the file as it was.
void TestRedirect::follow()
{
    QFETCH(Journey, j);
    ScriptedServer one, two, tls;
    QVERIFY(one.start());
    QVERIFY(two.start());
    QVERIFY(tls.start());
    QVERIFY(tls.useTls(m_certificates.filePath(QStringLiteral("valid.pem")),
                       m_certificates.filePath(QStringLiteral("valid.key"))));
    auto named = [&](QByteArray text) {
        return text.replace("{one}", one.hostName().toLatin1())
            .replace("{two}", two.hostName().toLatin1())
            .replace("{tls}", tls.hostName().toLatin1());
    };
    QStringList asked;
    auto serve = [&](const QString &server) {
        return [&, server](const QByteArray &request) {
            const QString line = QString::fromLatin1(request.left(request.indexOf("\r\n")));
            const QString path = QUrl(line.section(QLatin1Char(' '), 1, 1)).path();
            asked.append(server + path);
            for (const auto &[route, reply] : j.routes) {
                if (route == server + path)
                    return ScriptedServer::cut(named(reply), {20});
            }
            return ScriptedServer::whole("HTTP/1.1 404 Not Found\r\n\r\n");
        };
    };
    one.setResponder(serve(QStringLiteral("one")));
    two.setResponder(serve(QStringLiteral("two")));
    tls.setResponder(serve(QStringLiteral("tls")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.bin"));
    if (!j.existing.isNull())
        TestFiles::writeFile(path, j.existing);
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(TlsSite::trusting(m_certificates.path()));
    Transfer transfer(files, clock, winsock);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QSignalSpy redirected(&transfer, &Transfer::redirected);
    auto urlOf = [&](const QString &route) {
        const ScriptedServer &server = route.startsWith(QLatin1String("one")) ? one
                                       : route.startsWith(QLatin1String("two")) ? two
                                                                               : tls;
        return server.url(route.mid(3));
    };
    QVERIFY(transfer.start(urlOf(j.asked.first()), path,
                           j.existing.isNull() ? Transfer::Mode::New : Transfer::Mode::Resume));
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 20000);

    QCOMPARE(asked, j.asked);
    const QList<QByteArray> requests = one.requests + two.requests + tls.requests;
    QCOMPARE(requests.size(), j.asked.size());
    QByteArray headers;
    for (qsizetype i = 0; i < j.asked.size(); ++i) {
        const QString url = urlOf(j.asked[i]);
        const QByteArray hostName = QUrl(url).authority().toLatin1();
        const QByteArray range = j.existing.isNull()
            ? QByteArray() : "Range: bytes=" + QByteArray::number(j.existing.size()) + "-\r\n";
        const QByteArray expected = "GET " + Request::OriginForm(url) + " HTTP/1.1\r\nHost: " + hostName
                                    + "\r\nAccept: *.*, */*\r\n" + range
                                    + "User-Agent: Quorvel Software Downloader\r\nReferer: " + hostName
                                    + "\r\nConnection: keep-alive\r\n\r\n";
        QVERIFY2(requests.contains(expected), expected.constData());
        const QByteArray reply = [&] {
            for (const auto &[route, bytes] : j.routes)
                if (route == j.asked[i])
                    return named(bytes);
            return QByteArray();
        }();
        const QRegularExpression end(QStringLiteral("\r?\n\r?\n"));
        headers += reply.left(end.match(QString::fromLatin1(reply)).capturedStart());
        if (i + 1 < j.asked.size())
            headers += "\r\n\r\n";
    }

    QCOMPARE(winsock.State(), int(Winsock::sckClosed));
    if (j.file.isNull())
        QVERIFY2(!QFile::exists(path), "nothing may be written");
    else
        QCOMPARE(TestFiles::readFile(path), j.file);
    if (j.refusal.isEmpty() && !j.resumeRefused) {
        QCOMPARE(transfer.state(), Transfer::State::Completed);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(redirected.size(), j.asked.size() - 1);
        QCOMPARE(transfer.counters().HeaderText, headers);
        return;
    }
    QCOMPARE(transfer.state(), Transfer::State::Failed);
    QCOMPARE(failed.size(), 1);
    const auto failure = failed.first().first().value<Transfer::Failure>();
    QCOMPARE(failure.kind, j.resumeRefused ? Transfer::Failure::ResumeRefused : Transfer::Failure::ServerError);
    QVERIFY2(failure.reason.contains(j.refusal), qPrintable(failure.reason));
}

void TestRedirect::keptConnection_data()
{
    QTest::addColumn<QByteArray>("redirect");
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("kept");  // the next hop is asked on the redirect's connection
    QTest::addColumn<QByteArray>("host");  // of the next hop's request

    const QByteArray found = "HTTP/1.1 302 Found\r\nLocation: /b\r\n";
    const QByteArray moved = "Content-Length: 14\r\n\r\n<p>moved</p>\r\n";
    const auto row = [](const char *name, const QByteArray &redirect, bool kept, Then then = Then::Answers,
                        const QByteArray &host = "files.example") {
        QTest::newRow(name) << redirect << then << kept << host;
    };
    row("body with a length", found + moved, true);
    row("empty body", found + "Content-Length: 0\r\n\r\n", true);
    row("chunked body", found + "Transfer-Encoding: chunked\r\n\r\n8\r\n<p>moved\r\n5;x\r\n</p>\n\r\n0\r\nX: y\r\n\r\n",
        true);
    row("the host in other letters", "HTTP/1.1 301 Moved\r\nLocation: http://FILES.example/b\r\n" + moved, true);
    row("Connection: close", found + "Connection: close\r\n" + moved, false);
    row("close among other options", found + "Connection: keep-alive, Close\r\n" + moved, false);
    row("HTTP/1.0", "HTTP/1.0 302 Found\r\nLocation: /b\r\n" + moved, false);
    row("body without length", found + "\r\n<p>moved</p>", false);
    row("body too long to read past",
        found + "Content-Length: 70000\r\n\r\n" + QByteArray(70000, 'm'), false);
    row("another port", "HTTP/1.1 302 Found\r\nLocation: http://files.example:8080/b\r\n" + moved, false,
        Then::Answers, "files.example:8080");
    row("another host", "HTTP/1.1 302 Found\r\nLocation: http://mirror.example/b\r\n" + moved, false,
        Then::Answers, "mirror.example");
    row("to https", "HTTP/1.1 302 Found\r\nLocation: https://files.example/b\r\n" + moved, false);
    row("bytes after the body", found + moved + "HTTP/1.1 200 OK\r\n", false);
    row("broken chunks", found + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false);
    row("closed inside the body", found + moved, false, Then::ClosesInsideTheBody);
    row("closed as the next request went", found + moved, true, Then::ClosesBeforeTheAnswer);
    row("closed after an interim answer to the next request", found + moved, true,
        Then::ClosesAfterAnInterimAnswer);
}

// A redirect whose answer keeps its connection open, with a body read to its end, lends the
// connection to the next hop to the same place; every other hop gets a connection of its own, and
// the download's last answer closes it.
void TestRedirect::keptConnection()
{
    QFETCH(QByteArray, redirect);
    QFETCH(Then, then);
    QFETCH(bool, kept);
    QFETCH(QByteArray, host);
    MemoryFiles files;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QVERIFY(transfer.start(QStringLiteral("http://files.example/a"), QStringLiteral("out"), Transfer::Mode::New));
    // A body read past arrives in two pieces, the second after the header has been read; a
    // connection not kept is closed at the header, and the rest of the answer goes with it.
    const qsizetype bodyStart = redirect.indexOf("\r\n\r\n") + 4;
    const qsizetype cut = then == Then::ClosesInsideTheBody ? redirect.size() - 3 : redirect.size();
    connection.deliver(redirect.left(bodyStart + 2));
    if (connection.connects == 1)
        connection.deliver(redirect.mid(bodyStart + 2, cut - bodyStart - 2));
    if (then == Then::ClosesAfterAnInterimAnswer) {
        connection.deliver("HTTP/1.1 100 Continue\r\n\r\n");
        connection.closeByPeer();
        QCOMPARE(connection.connects, 1);
        QCOMPARE(connection.sent.size(), 2);
        QCOMPARE(transfer.state(), Transfer::State::Failed);
        QVERIFY(!files.files.contains(QStringLiteral("out")));
        return;
    }
    if (then != Then::Answers)
        connection.closeByPeer();
    QCOMPARE(connection.connects, kept && then == Then::Answers ? 1 : 2);
    const QList<QByteArray> asked = connection.sent.mid(1);
    QCOMPARE(asked.size(), then == Then::ClosesBeforeTheAnswer ? 2 : 1);
    for (const QByteArray &request : asked)
        QVERIFY2(request.startsWith("GET /b HTTP/1.1\r\nHost: " + host + "\r\n"), request.constData());
    QCOMPARE(transfer.state(), Transfer::State::Connecting);

    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
    QCOMPARE(transfer.state(), Transfer::State::Completed);
    QCOMPARE(files.files.value(QStringLiteral("out")), QByteArray("abc"));
    QCOMPARE(connection.State(), int(Connection::sckClosed));
}

QTEST_GUILESS_MAIN(TestRedirect)
#include "tst_redirect.moc"

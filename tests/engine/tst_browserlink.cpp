/*
 * Checks where a link's referrer and cookies go, at two levels. One test runs a whole download
 * against two scripted servers, which redirect it along a listed route and record each request for
 * comparison. The other asks a link directly which lines it gives for one URL, then composes a
 * request from them to see that its header stays well formed. Both are table-driven: Qt Test runs
 * the matching _data slot first, then the test once per row.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/BrowserLink.h"
#include "transfer/Transfer.h"

// The referrer and cookies a browser hands with a link reach the link's origin and nothing else.
class TestBrowserLink : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void handed_data();
    void handed();
};

namespace {

// This page's host is neither of the scripted servers, so a request carrying it shows that the
// link's origin decides, not the page's.
const QByteArray Page = "http://shop.example/account/files.html";
const QByteArray Cookie = "session=abc123; theme=dark";

// Returns the first matching line's value; the name is matched case-sensitively. Splitting at '\n'
// leaves a '\r' on each line, which trimmed() removes. A missing field and an empty one both give
// an empty array.
QByteArray fieldOf(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n')) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
    }
    return {};
}

}

void TestBrowserLink::requests_data()
{
    // Routes are "server/path" of the servers "one" (the link's origin) and "two"; a reply of
    // "-> route" redirects there, any other reply is the file.
    QTest::addColumn<QString>("linkRoute");
    QTest::addColumn<QStringList>("routes");
    // Needs one entry per route, since both lists are read with the same index.
    QTest::addColumn<QList<bool>>("carried");  // each request in turn carries the link's lines

    QTest::newRow("the link itself") << "one/f" << QStringList{"one/f"} << QList<bool>{true};
    QTest::newRow("redirect within the origin")
        << "one/a" << QStringList{"one/a", "one/f"} << QList<bool>{true, true};
    QTest::newRow("redirect to another origin")
        << "one/a" << QStringList{"one/a", "two/f"} << QList<bool>{true, false};
    QTest::newRow("through another origin and back")
        << "one/a" << QStringList{"one/a", "two/b", "one/f"} << QList<bool>{true, false, true};
    // Here the link's origin is "two" while the download starts at "one", so the first request
    // already goes without the lines.
    QTest::newRow("a download of another origin than the link")
        << "two/f" << QStringList{"one/f"} << QList<bool>{false};
}

void TestBrowserLink::requests()
{
    QFETCH(QString, linkRoute);
    QFETCH(QStringList, routes);
    QFETCH(QList<bool>, carried);

    ScriptedServer one;
    ScriptedServer two;
    QVERIFY(one.start());
    QVERIFY(two.start());
    // Both server names are three letters long, so mid(3) leaves the path: "one/f" becomes "/f" on
    // server one.
    auto urlOf = [&](const QString &route) {
        return (route.startsWith(QLatin1String("one")) ? one : two).url(route.mid(3));
    };
    QList<QPair<QString, QByteArray>> seen;
    auto serve = [&](const QString &server) {
        // The server name is captured by value because the parameter is gone once serve returns;
        // the locals captured by reference outlive the download.
        return [&, server](const QByteArray &request) {
            // "GET /f HTTP/1.1" gives the target "/f", and on server one the route "one/f".
            const QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
            const QString route = server + QUrl(QString::fromLatin1(target)).path();
            seen.append({route, request});
            // With routes one/a, two/b, one/f, the first two answer 302 to their successor and the
            // last sends the file. A route listed twice would be found at its first place and
            // redirect in a circle.
            const qsizetype at = routes.indexOf(route);
            if (at >= 0 && at + 1 < routes.size()) {
                return ScriptedServer::whole("HTTP/1.1 302 Found\r\nLocation: "
                                             + urlOf(routes.at(at + 1)).toLatin1()
                                             + "\r\nContent-Length: 0\r\n\r\n");
            }
            return ScriptedServer::whole(ScriptedServer::response200("the file"));
        };
    };
    one.setResponder(serve(QStringLiteral("one")));
    two.setResponder(serve(QStringLiteral("two")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    // Set before start(), so that the first request can already carry the lines.
    transfer.setBrowserLink(BrowserLink(urlOf(linkRoute), QString::fromLatin1(Page), Cookie));
    QVERIFY(transfer.start(urlOf(routes.first()), path, Transfer::Mode::New));
    // Waiting for Failed as well ends a failed run at once instead of after 20 seconds; the next
    // comparison then reports the state.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 20000);
    QCOMPARE(transfer.state(), Transfer::State::Completed);
    QCOMPARE(TestFiles::readFile(path), QByteArray("the file"));

    // Catches a missing or surplus request, and keeps seen.at(i) within bounds below.
    QCOMPARE(seen.size(), routes.size());
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const auto &[route, request] = seen.at(i);
        QCOMPARE(route, routes.at(i));
        const QByteArray host = QUrl(urlOf(route)).authority().toLatin1();
        // A request without the link's page names its own host and port as Referer.
        QCOMPARE(fieldOf(request, "Referer"), carried.at(i) ? Page : host);
        QCOMPARE(fieldOf(request, "Cookie"), carried.at(i) ? Cookie : QByteArray());
        // fieldOf can't tell an absent Cookie line from an empty one; the count can.
        QCOMPARE(request.count("Cookie:"), carried.at(i) ? 1 : 0);
    }
}

void TestBrowserLink::handed_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("referer");  // sent; empty: the host, as always
    QTest::addColumn<QByteArray>("cookieSent");

    const QString file = QStringLiteral("https://files.example/f.zip");
    QTest::newRow("both") << file << "https://files.example/list" << Cookie
                          << QByteArray("https://files.example/list") << Cookie;
    QTest::newRow("fragment and user name dropped from the referrer")
        << file << "https://me:pw@files.example/list?q=1#top" << QByteArray()
        << QByteArray("https://files.example/list?q=1") << QByteArray();
    QTest::newRow("referrer outside ASCII goes percent-encoded")
        << file << QString::fromUtf8("https://files.example/l\u00e4ste") << QByteArray()
        << QByteArray("https://files.example/l%C3%A4ste") << QByteArray();
    // Referrer and cookie are judged separately: this referrer is dropped, yet the cookie still
    // goes.
    QTest::newRow("referrer that is no web page") << file << "javascript:alert(1)" << Cookie
                                                  << QByteArray() << Cookie;
    QTest::newRow("referrer with a line break") << file << "https://files.example/a\r\nX: y" << QByteArray()
                                                << QByteArray() << QByteArray();
    QTest::newRow("cookie with a line break") << file << QString() << QByteArray("a=b\r\nX-Evil: 1")
                                              << QByteArray() << QByteArray();
    // The explicit length 5 keeps the bytes after the NUL, where a plain C string would end at
    // "a=b".
    QTest::newRow("cookie with a NUL") << file << QString() << QByteArray("a=b\0c", 5)
                                       << QByteArray() << QByteArray();
    QTest::newRow("cookie too long") << file << QString() << QByteArray("a=" + QByteArray(9000, 'x'))
                                     << QByteArray() << QByteArray();
    QTest::newRow("another port is another origin")
        << "https://files.example:8443/f.zip" << "https://files.example/list" << Cookie
        << QByteArray() << QByteArray();
    QTest::newRow("plain http is another origin")
        << "http://files.example/f.zip" << "https://files.example/list" << Cookie
        << QByteArray() << QByteArray();
    // Host letter case doesn't count, and 443 is the https default, so this is still the link's
    // origin.
    QTest::newRow("the host in other letters, the port written")
        << "https://FILES.example:443/f.zip" << "https://files.example/list" << Cookie
        << QByteArray("https://files.example/list") << Cookie;
}

void TestBrowserLink::handed()
{
    QFETCH(QString, url);
    QFETCH(QString, referrer);
    QFETCH(QByteArray, cookie);
    QFETCH(QByteArray, referer);
    QFETCH(QByteArray, cookieSent);

    // The link is always files.example over https; the row's URL is what the request asks for.
    const BrowserLink link(QStringLiteral("https://files.example/f.zip"), referrer, cookie);
    const Request::LinkLines lines = link.linesFor(url);
    QCOMPARE(lines.referer, referer);
    QCOMPARE(lines.cookie, cookieSent);

    ummmmm::DownloadTarget target;
    target.StartUpdate(url);
    const QByteArray request = Request::Compose(target, {}, Request::Form::Origin, lines);
    // A line break let through from the referrer or cookie could end the header early; a single
    // blank line, at the very end, rules that out.
    QCOMPARE(request.count("\r\n\r\n"), 1);
    QVERIFY(request.endsWith("Connection: keep-alive\r\n\r\n"));
    QCOMPARE(fieldOf(request, "Referer"), referer.isEmpty() ? target.HostName.toLatin1() : referer);
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBrowserLink)
#include "tst_browserlink.moc"

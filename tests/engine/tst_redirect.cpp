#include <QTest>
#include <QUrl>

#include "transfer/Redirect.h"

using Kind = Redirect::Decision::Kind;
Q_DECLARE_METATYPE(Redirect::Decision::Kind)

class TestRedirect : public QObject
{
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
};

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

QTEST_GUILESS_MAIN(TestRedirect)
#include "tst_redirect.moc"

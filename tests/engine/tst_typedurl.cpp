/*
 * Checks how TypedUrl::Read turns an address as typed into the URL to request or into a refusal.
 * read_data() builds the table and QtTest runs read() once for each of its rows, fetching the
 * columns by name. A row holds either a request URL or a piece of a refusal message, so the column
 * left empty tells read() which outcome to demand.
 */
#include <QTest>

#include "transfer/TypedUrl.h"

class TestTypedUrl : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
};

void TestTypedUrl::read_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("requestUrl");  // empty: refused
    QTest::addColumn<QString>("refusal");     // a part of the message

    // The typed text is also the expected URL, so these rows fail on any rewriting, even a
    // harmless one such as a scheme put in lower case.
    auto kept = [](const char *name, const QString &typed) {
        QTest::newRow(name) << typed << typed << QString();
    };
    auto becomes = [](const char *name, const QString &typed, const QString &url) {
        QTest::newRow(name) << typed << url << QString();
    };
    auto refused = [](const char *name, const QString &typed, const QString &refusal) {
        QTest::newRow(name) << typed << QString() << refusal;
    };

    // A plain http URL is requested exactly as typed, whatever QUrl would make of it.
    kept("plain", "http://h/a/b/c.zip");
    kept("port, query", "http://h:8080/get?f=a/b");
    kept("capitals and escapes", "HTTP://Host.Example/%7e/%41%20b");
    kept("unescaped characters QUrl would escape", "http://h/a|b\"c{d}^`");
    kept("non-ASCII path, ASCII host", QString::fromUtf8("http://h/d/\u00fc"));
    kept("user information", "http://u:p@h/x");
    kept("IPv6", "http://[::1]:8080/x");
    kept("bare host", "http://h");
    kept("https", "https://h/x");
    kept("https in capitals", "HTTPS://h/x");

    becomes("fragment never sent", "http://h:8080/get?f=a/b#x", "http://h:8080/get?f=a/b");
    becomes("fragment of a link with a checksum", "https://h/f.tar.gz#sha256=0a/b", "https://h/f.tar.gz");
    becomes("empty fragment", "http://h/x#", "http://h/x");
    becomes("fragment, Unicode host", QString::fromUtf8("http://b\u00fccher.example/x#\u00fc"),
            "http://xn--bcher-kva.example/x");
    // Spaces pasted from a document go out as browsers send them.
    becomes("spaces", "http://h/my report 2024.pdf", "http://h/my%20report%202024.pdf");
    becomes("spaces in the query, no scheme", "h/find?q=a b", "http://h/find?q=a%20b");
    becomes("spaces, Unicode host", QString::fromUtf8("http://b\u00fccher.example/a b"),
            "http://xn--bcher-kva.example/a%20b");
    becomes("no scheme", "www.example.org/file.zip", "http://www.example.org/file.zip");
    becomes("no scheme, port", "localhost:8080/x", "http://localhost:8080/x");
    // By URL syntax "h:" could be a scheme, as "mailto:" is further down; this row pins that it is
    // read as host and port.
    becomes("no scheme, bare host and port", "h:8080", "http://h:8080");
    becomes("no scheme, IPv6", "[::1]:81/x", "http://[::1]:81/x");
    becomes("no scheme, query", "h/get?u=http://x/y", "http://h/get?u=http://x/y");
    becomes("Unicode host", QString::fromUtf8("http://b\u00fccher.example/x"),
            "http://xn--bcher-kva.example/x");
    becomes("Unicode host in capitals, port, no scheme", QString::fromUtf8("B\u00dcCHER.example:81/x"),
            "http://xn--bcher-kva.example:81/x");
    becomes("Unicode host and path", QString::fromUtf8("https://\u4f8b\u3048.jp/\u00fc?q=\u00e9"),
            "https://xn--r8jz45g.jp/%C3%BC?q=%C3%A9");

    for (const char *url : {"ftp://h/c.zip", "file:///etc/passwd", "FILE:/etc/passwd",
                            "javascript:alert(1)", "data:text/plain,hi", "mailto:a@b",
                            "gopher://h/"}) {
        // The text before the first colon, in lower case: "FILE:/etc/passwd" must be refused with
        // a message that names "file:".
        const QString scheme = QString::fromLatin1(url).section(QLatin1Char(':'), 0, 0).toLower();
        QTest::addRow("%s", url) << url << QString() << "\"" + scheme + ":\" addresses cannot be downloaded";
    }
    refused("http without slashes", "http:h/x", "names no host");
    refused("empty host", "http:///x", "names no host");
    refused("only the scheme", "https://", "names no host");
    refused("port 0", "http://h:0/x", "names the port \"0\", which cannot be");
    refused("port past 65535", "http://127.0.0.1:99999/x", "names the port \"99999\", which cannot be");
    refused("port that is no number", "https://h:8o8o/x", "names the port \"8o8o\"");
    // The colons within the brackets belong to the address; the port starts after the closing one.
    refused("port past 65535, no scheme, IPv6", "[::1]:70000/x", "names the port \"70000\"");
    kept("empty port", "http://h:/x");
    kept("highest port", "http://h:65535/x");
    refused("only a fragment after the scheme", "http://#x", "names no host");
    refused("host that is no IDNA name", QString::fromUtf8("http://\u00fc..de/x"),
            "is not one that can be looked up");
}

void TestTypedUrl::read()
{
    QFETCH(QString, typed);
    QFETCH(QString, requestUrl);
    QFETCH(QString, refusal);

    const TypedUrl::Reading reading = TypedUrl::Read(typed);
    // Compared for refused rows too: a refusal that still hands out a URL fails. A null QString
    // equals an empty one here.
    QCOMPARE(reading.requestUrl, requestUrl);
    if (refusal.isEmpty())
        QCOMPARE(reading.refusal, QString());
    else
        QVERIFY2(reading.refusal.contains(refusal), qPrintable(reading.refusal));
}

// Needs no display. The .moc include below is required because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestTypedUrl)
#include "tst_typedurl.moc"

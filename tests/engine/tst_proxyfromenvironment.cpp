#include <QTest>

#include "platform/ProxyFromEnvironment.h"

// Which proxy the environment names for a destination, as curl reads it.
class TestProxyFromEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void route_data();
    void route();
};

void TestProxyFromEnvironment::route_data()
{
    QTest::addColumn<QStringList>("environment");  // NAME=value
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // "direct", "host:port from variable", or "refused: words the message holds".
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("authorization");

    auto row = [](const char *name, const QStringList &env, bool https, const QString &host, int port,
                  const QString &expected, const QByteArray &authorization = {}) {
        QTest::newRow(name) << env << https << host << port << expected << authorization;
    };
    const QString h = QStringLiteral("files.example.org");

    row("nothing set", {}, false, h, 80, "direct");
    row("http_proxy", {"http_proxy=http://proxy.lan:3128"}, false, h, 80, "proxy.lan:3128 from http_proxy");
    row("without scheme", {"http_proxy=proxy.lan:3128"}, false, h, 80, "proxy.lan:3128 from http_proxy");
    row("default port", {"http_proxy=http://proxy.lan"}, false, h, 80, "proxy.lan:1080 from http_proxy");
    row("trailing slash", {"http_proxy=http://proxy.lan:8080/"}, false, h, 80, "proxy.lan:8080 from http_proxy");
    row("upper-case scheme", {"http_proxy=HTTP://proxy.lan:8080"}, false, h, 80, "proxy.lan:8080 from http_proxy");
    row("v6 proxy", {"http_proxy=http://[fd00::1]:3128"}, false, h, 80, "[fd00::1]:3128 from http_proxy");
    // httpoxy: a CGI "Proxy:" header arrives as HTTP_PROXY.
    row("HTTP_PROXY ignored", {"HTTP_PROXY=http://planted:80"}, false, h, 80, "direct");
    row("HTTP_PROXY ignored, all_proxy used", {"HTTP_PROXY=http://planted:80", "all_proxy=http://p:1"}, false,
        h, 80, "p:1 from all_proxy");
    row("http_proxy not used for https", {"http_proxy=http://p:1"}, true, h, 443, "direct");
    row("https_proxy", {"https_proxy=http://s:2", "HTTPS_PROXY=http://upper:3"}, true, h, 443, "s:2 from https_proxy");
    row("HTTPS_PROXY", {"HTTPS_PROXY=http://upper:3"}, true, h, 443, "upper:3 from HTTPS_PROXY");
    row("https_proxy not used for http", {"https_proxy=http://s:2"}, false, h, 80, "direct");
    row("empty falls back", {"http_proxy=", "all_proxy=http://a:4"}, false, h, 80, "a:4 from all_proxy");
    row("all_proxy before ALL_PROXY", {"all_proxy=http://a:4", "ALL_PROXY=http://upper:5"}, true, h, 443,
        "a:4 from all_proxy");
    row("ALL_PROXY", {"ALL_PROXY=http://upper:5"}, true, h, 443, "upper:5 from ALL_PROXY");
    row("Unicode proxy host in ASCII", {"http_proxy=http://bücher.example:8080"}, false, h, 80,
        "xn--bcher-kva.example:8080 from http_proxy");

    row("credentials", {"http_proxy=http://alice:s3cret@p:8"}, false, h, 80, "p:8 from http_proxy",
        "Basic " + QByteArray("alice:s3cret").toBase64());
    row("encoded credentials", {"https_proxy=http://a%40b:p%3Aw%25@p:8"}, true, h, 443, "p:8 from https_proxy",
        "Basic " + QByteArray("a@b:p:w%").toBase64());
    // SOCKS5 as curl names it: socks5h leaves the server's name to the proxy; the credentials are
    // the proxy's own sign-in, never an http header.
    row("socks5", {"all_proxy=socks5://p:1080"}, false, h, 80, "p:1080 from all_proxy via socks5");
    row("socks5h for https", {"https_proxy=socks5h://p"}, true, h, 443, "p:1080 from https_proxy via socks5h");
    row("socks as desktops write it", {"ALL_PROXY=socks://p:9050"}, true, h, 443, "p:9050 from ALL_PROXY via socks5");
    row("socks5 with password", {"all_proxy=socks5h://alice:s3cret@p:1080"}, false, h, 80,
        "p:1080 from all_proxy via socks5h", "alice:s3cret");
    row("user alone", {"http_proxy=http://alice@p:8"}, false, h, 80, "p:8 from http_proxy",
        "Basic " + QByteArray("alice:").toBase64());

    // Loopback never goes through a proxy.
    const QStringList proxy{"http_proxy=http://p:1", "https_proxy=http://p:1"};
    row("localhost", proxy, false, "localhost", 80, "direct");
    row("LOCALHOST.", proxy, false, "LOCALHOST.", 80, "direct");
    row("name under localhost", proxy, true, "app.localhost", 443, "direct");
    row("127.0.0.1", proxy, false, "127.0.0.1", 80, "direct");
    row("127.8.9.10", proxy, false, "127.8.9.10", 80, "direct");
    row("::1", proxy, true, "::1", 443, "direct");
    row("[::1]", proxy, true, "[::1]", 443, "direct");
    row("not loopback", proxy, false, "128.0.0.1", 80, "p:1 from http_proxy");
    row("localhost as a prefix only", proxy, false, "localhost.example.org", 80, "p:1 from http_proxy");

    // no_proxy, then NO_PROXY.
    auto with = [&](const QString &noProxy) { return proxy + QStringList{noProxy}; };
    row("star", with("no_proxy=*"), false, h, 80, "direct");
    row("exact name", with("no_proxy=files.example.org"), false, h, 80, "direct");
    row("domain suffix", with("no_proxy=example.org"), false, h, 80, "direct");
    row("leading dot", with("no_proxy=.example.org"), false, h, 80, "direct");
    row("star dot", with("no_proxy=*.example.org"), false, h, 80, "direct");
    row("suffix only on a dot", with("no_proxy=ample.org"), false, h, 80, "p:1 from http_proxy");
    row("domain itself by leading dot", with("no_proxy=.example.org"), false, "example.org", 80, "direct");
    row("case and trailing dot", with("no_proxy=Example.ORG"), false, "FILES.example.org.", 80, "direct");
    row("list with blanks", with("no_proxy= a.test , example.org"), false, h, 80, "direct");
    row("other names", with("no_proxy=a.test,b.test"), false, h, 80, "p:1 from http_proxy");
    row("NO_PROXY", with("NO_PROXY=example.org"), false, h, 80, "direct");
    row("no_proxy before NO_PROXY", proxy + QStringList{"no_proxy=a.test", "NO_PROXY=example.org"}, false, h, 80,
        "p:1 from http_proxy");
    row("cidr", with("no_proxy=10.0.0.0/8"), false, "10.1.2.3", 80, "direct");
    row("outside cidr", with("no_proxy=10.0.0.0/8"), false, "11.1.2.3", 80, "p:1 from http_proxy");
    row("v6 cidr", with("no_proxy=fd00::/8"), true, "fd12::5", 443, "direct");
    row("address", with("no_proxy=192.168.1.5"), false, "192.168.1.5", 80, "direct");
    row("address is no suffix", with("no_proxy=1.5"), false, "192.168.1.5", 80, "p:1 from http_proxy");
    row("port matches", with("no_proxy=example.org:8080"), false, h, 8080, "direct");
    row("port differs", with("no_proxy=example.org:8080"), false, h, 80, "p:1 from http_proxy");

    // A setting that cannot be read is refused whole, never half-used.
    row("https proxy", {"https_proxy=https://p:443"}, true, h, 443, "refused: https_proxy only http://");
    row("socks4", {"all_proxy=socks4://p:1080"}, false, h, 80, "refused: all_proxy SOCKS4 socks5://");
    row("socks4a", {"https_proxy=socks4a://p:1080"}, true, h, 443, "refused: https_proxy SOCKS4");
    row("socks user too long", {"all_proxy=socks5://" + QString(256, QLatin1Char('u')) + ":pw@p:1080"}, false, h,
        80, "refused: all_proxy 255");
    row("no host", {"http_proxy=http://:3128"}, false, h, 80, "refused: http_proxy");
    row("port too large", {"http_proxy=http://p:65536"}, false, h, 80, "refused: http_proxy");
    row("port not a number", {"http_proxy=http://p:31x8"}, false, h, 80, "refused: http_proxy");
    row("a path", {"http_proxy=http://p:1/path"}, false, h, 80, "refused: http_proxy more than a host");
    row("control characters", {"http_proxy=http://p:1\r\nX: y"}, false, h, 80, "refused: http_proxy blanks");
    row("blank inside", {"http_proxy=http://p q:1"}, false, h, 80, "refused: http_proxy blanks");
    row("no_proxy entry unreadable", with("no_proxy=a.test,exa mple!.org"), false, h, 80, "refused: no_proxy");
    row("no_proxy bad range", with("no_proxy=10.0.0.0/33"), false, h, 80, "refused: no_proxy \"10.0.0.0/33\"");
    row("no_proxy bad even after a match", with("no_proxy=*,b@d"), false, h, 80, "refused: no_proxy");
    // A refusal quotes the address without its user information: messages reach notification
    // histories, which must not keep a password.
    row("password, port too large", {"http_proxy=http://alice:s3cret@p:65536"}, false, h, 80,
        "refused: http_proxy \"http://p:65536\"");
    row("password, port not a number", {"http_proxy=http://alice:s3cret@p:31x8"}, false, h, 80,
        "refused: http_proxy \"http://p:31x8\"");
    row("password, no host", {"http_proxy=http://alice:s3cret@:3128"}, false, h, 80,
        "refused: http_proxy \"http://:3128\"");
    row("password, a path", {"http_proxy=http://alice:s3cret@p:1/path"}, false, h, 80,
        "refused: http_proxy \"http://p:1/path\"");
    row("password, without scheme", {"all_proxy=alice:s3cret@p:0"}, false, h, 80, "refused: all_proxy \"p:0\"");
    row("password holding a slash", {"http_proxy=http://alice:s3cret/x@p:1"}, false, h, 80,
        "refused: http_proxy \"http://p:1\"");
    row("password holding @", {"http_proxy=http://alice:s3cret@x@p:0"}, false, h, 80,
        "refused: http_proxy \"http://p:0\"");
    row("password badly encoded", {"http_proxy=http://alice:s3cret%zz@p:1"}, false, h, 80,
        "refused: http_proxy \"http://p:1\"");

    row("password, control characters", {"http_proxy=http://alice:s3cret@p:1\r\nX: y"}, false, h, 80,
        "refused: http_proxy blanks");
    row("bad setting unused", {"https_proxy=https://p:1080"}, false, h, 80, "direct");
    row("bad setting, loopback", {"http_proxy=http://:1"}, false, "127.0.0.1", 80, "direct");
}

void TestProxyFromEnvironment::route()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, https);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, expected);
    QFETCH(QByteArray, authorization);

    QProcessEnvironment env;
    for (const QString &entry : environment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    const ProxyRoute route = ProxyFromEnvironment(env).routeFor(https, host, quint16(port));
    for (const char *secret : {"alice", "s3cret"})
        QVERIFY2(!route.error.contains(QLatin1String(secret)), qPrintable(route.error));
    if (expected == QLatin1String("direct")) {
        QVERIFY2(route.direct && !route.refused(), qPrintable(route.error + route.name()));
    } else if (expected.startsWith(QLatin1String("refused: "))) {
        QVERIFY(route.refused());
        QVERIFY(!route.direct);
        for (const QString &word : expected.mid(9).split(QLatin1Char(' ')))
            QVERIFY2(route.error.contains(word), qPrintable(route.error));
    } else {
        QVERIFY2(!route.direct && !route.refused(), qPrintable(route.error));
        QString described = route.name() + QStringLiteral(" from ") + route.variable;
        if (route.protocol == ProxyRoute::Protocol::Socks5) {
            described += route.proxyResolvesNames ? QStringLiteral(" via socks5h") : QStringLiteral(" via socks5");
            QVERIFY(route.authorization.isEmpty());
            if (!authorization.isEmpty())
                QCOMPARE(route.socksUser + ':' + route.socksPassword, authorization);
        } else {
            QCOMPARE(route.authorization, authorization);
        }
        QCOMPARE(described, expected);
    }
}

QTEST_GUILESS_MAIN(TestProxyFromEnvironment)
#include "tst_proxyfromenvironment.moc"

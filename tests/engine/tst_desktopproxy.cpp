/*
 * Two table-driven tests turn proxy settings into routes and compare them, written out as short
 * strings, with the wording each row expects. One hands KdeProxySettings::read a settings text, an
 * environment and the parts of a target URL; the other hands DesktopProxy::fromLibproxy a line of
 * proxy URLs. Both put routes into words through the same helper, so their order is checked along
 * with their names and protocols. Qt Test runs each _data function before the test of its name,
 * and the columns must match the fetches there in name and type.
 */
#include <QTest>

#include "platform/DesktopProxy.h"
#include "platform/KdeProxySettings.h"

// Which proxies the desktop's settings choose: Plasma's kioslaverc as Plasma's programs read it,
// and libproxy's answer (GNOME's settings, PAC scripts) taken in its order.
class TestDesktopProxy : public QObject
{
    Q_OBJECT
private slots:
    void kde_data();
    void kde();
    void libproxyAnswer_data();
    void libproxyAnswer();
};

namespace {

// "direct", "script URL", "discover", "refused: words", or the proxies as "name via protocol, ...".
QString described(const QList<ProxyRoute> &routes)
{
    // An empty list comes out as an empty string, which differs from "direct". The script,
    // discover and refused forms are put together in kde(), not here.
    QStringList parts;
    for (const ProxyRoute &route : routes) {
        // Tested first, so a direct route's name and protocol play no part. Below, whatever is not
        // Socks5 reads as http.
        if (route.direct)
            parts << QStringLiteral("direct");
        else
            parts << route.name() + (route.protocol == ProxyRoute::Protocol::Socks5 ? QStringLiteral(" socks")
                                                                                   : QStringLiteral(" http"));
    }
    return parts.join(QStringLiteral(", "));
}

}

void TestDesktopProxy::kde_data()
{
    QTest::addColumn<QString>("settings");  // [Proxy Settings] lines
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    // The environment comes last so that it can default to empty, yet is streamed second to match
    // the order of the columns.
    auto row = [](const char *name, const QString &settings, const QString &url, const QString &expected,
                  const QStringList &env = {}) {
        QTest::newRow(name) << settings << env << url << expected;
    };
    // Each key names a different host, so the expected text shows which one was picked. The
    // closing newline lets rows append further keys.
    const QString manual = QStringLiteral("ProxyType=1\nhttpProxy=http://proxy.lan 3128\n"
                                          "httpsProxy=http://secure.lan 8080\nsocksProxy=socks://tunnel.lan 1080\n");
    row("no file", QString(), "http://files.example/", "direct");
    row("none", "ProxyType=0\nhttpProxy=http://proxy.lan 3128", "http://files.example/", "direct");
    row("manual, http", manual, "http://files.example/", "proxy.lan:3128 http, tunnel.lan:1080 socks");
    row("manual, https", manual, "https://files.example/", "secure.lan:8080 http, tunnel.lan:1080 socks");
    row("manual, written host:port", "ProxyType=1\nhttpProxy=proxy.lan:3128", "http://files.example/",
        "proxy.lan:3128 http");
    row("manual, SOCKS alone", "ProxyType=1\nsocksProxy=tunnel.lan 1080", "https://files.example/",
        "tunnel.lan:1080 socks");
    // 31x8 is no number: the entry is dropped without an error, unlike the bad scheme in the next
    // row.
    row("manual, port unreadable", "ProxyType=1\nhttpProxy=http://proxy.lan 31x8", "http://files.example/",
        "direct");
    row("manual, bad scheme", "ProxyType=1\nhttpProxy=ftp://proxy.lan 21", "http://files.example/",
        "refused: ftp://");
    row("exempt by name", manual + "NoProxyFor=.example,intranet", "http://files.example/", "direct");
    row("exempt by wildcard", manual + "NoProxyFor=*.example", "http://files.example/", "direct");
    row("exempt by address range", manual + "NoProxyFor=10.0.0.0/8", "http://10.1.2.3/", "direct");
    // The URL names no port, so the target's is 80 and an exemption for 8080 does not apply.
    row("exempt port only", manual + "NoProxyFor=files.example:8080", "http://files.example/",
        "proxy.lan:3128 http, tunnel.lan:1080 socks");
    row("not exempt", manual + "NoProxyFor=other.example", "http://files.example/",
        "proxy.lan:3128 http, tunnel.lan:1080 socks");
    row("reversed: listed goes through", manual + "NoProxyFor=.example\nReversedException=true",
        "http://files.example/", "proxy.lan:3128 http, tunnel.lan:1080 socks");
    row("reversed: others direct", manual + "NoProxyFor=.example\nReversedException=true", "http://files.test/",
        "direct");
    row("loopback direct", manual, "http://127.0.0.1/", "direct");
    // Were the groups mixed up, the proxy x of [Other] would show in the result.
    row("other groups left alone", "[Other]\nProxyType=1\nhttpProxy=http://x 1\n[Proxy Settings]\nProxyType=0",
        "http://files.example/", "direct");
    row("script", "ProxyType=2\nProxy Config Script=http://wpad.lan/proxy.pac", "http://files.example/",
        "script http://wpad.lan/proxy.pac");
    row("discover", "ProxyType=3", "http://files.example/", "discover");
    // With type 4 the values are names of environment variables. CORP_NO_PROXY is not set in this
    // row, so nothing is exempt.
    row("variables", "ProxyType=4\nhttpProxy=CORP_PROXY\nNoProxyFor=CORP_NO_PROXY", "http://files.example/",
        "corp.lan:8080 http", {"CORP_PROXY=http://corp.lan:8080"});
    row("variables, exempt", "ProxyType=4\nhttpProxy=CORP_PROXY\nNoProxyFor=CORP_NO_PROXY", "http://files.example/",
        "direct", {"CORP_PROXY=http://corp.lan:8080", "CORP_NO_PROXY=files.example"});
    row("variables unset", "ProxyType=4\nhttpProxy=CORP_PROXY", "http://files.example/", "direct");
}

void TestDesktopProxy::kde()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, environment);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QProcessEnvironment env;
    // Split at the first equals sign only, so a value may contain more of them.
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    // Text that opens with a group of its own, or is empty to stand for no file, goes in
    // unchanged. The rest is placed after an unrelated group, so the reader has to find the right
    // one.
    const QString text = settings.startsWith(QLatin1Char('[')) || settings.isEmpty()
        ? settings : QStringLiteral("[General]\nx=1\n[Proxy Settings]\n") + settings;
    const QUrl target(url);
    const KdeProxySettings::Answer answer = KdeProxySettings::read(
        text, env, target.scheme() == QLatin1String("https"), target.host(), quint16(target.port(80)));
    QString got;
    switch (answer.kind) {
    case KdeProxySettings::Kind::Direct: got = QStringLiteral("direct"); break;
    case KdeProxySettings::Kind::Script: got = QStringLiteral("script ") + answer.scriptUrl; break;
    case KdeProxySettings::Kind::Discover: got = QStringLiteral("discover"); break;
    case KdeProxySettings::Kind::Proxies:
        got = answer.error.isEmpty() ? described(answer.proxies) : QStringLiteral("refused: ") + answer.error;
        // The compared text does not show this mark, so it is checked on each route here.
        for (const ProxyRoute &route : answer.proxies)
            QVERIFY(route.fromDesktop);
        break;
    }
    if (expected.startsWith(QLatin1String("refused: ")))
        QVERIFY2(got.startsWith(QLatin1String("refused: ")) && got.contains(expected.mid(9)), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

void TestDesktopProxy::libproxyAnswer_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("GNOME manual") << "http://proxy.lan:3128 socks://tunnel.lan:1080 direct://"
                                  << "proxy.lan:3128 http, tunnel.lan:1080 socks, direct";
    QTest::newRow("PAC list") << "http://p1.lan:3128 http://p2.lan:8080 direct://"
                              << "p1.lan:3128 http, p2.lan:8080 http, direct";
    QTest::newRow("direct") << "direct://" << "direct";
    // The SOCKS4 and https proxies are skipped without ending the list, so the http one after them
    // is still found.
    QTest::newRow("unusable passed over") << "socks4://old.lan:1080 https://p.lan:443 http://p.lan:3128"
                                          << "p.lan:3128 http";
    // An empty answer yields no routes at all, not a direct one.
    QTest::newRow("nothing") << "" << "";
}

void TestDesktopProxy::libproxyAnswer()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(described(DesktopProxy::fromLibproxy(line)), expected);
}

QTEST_GUILESS_MAIN(TestDesktopProxy)
#include "tst_desktopproxy.moc"

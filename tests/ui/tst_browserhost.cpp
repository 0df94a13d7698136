/*
 * Feeds BrowserHost a byte stream of framed messages from a buffer and checks the whole exchange:
 * the answers written back, the handovers passed to the starter, and the code serve() returns.
 * Each data row gives the raw input and those three results, so broken framing is tested as easily
 * as broken JSON. The starter is a lambda that records handovers instead of opening a window, and
 * fails for one host name. The answers are then unpacked with the same framing that built the
 * input.
 */
#include <cstring>

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "app/BrowserHost.h"

// The browser host's end of native messaging: what each message is answered with, what it
// starts, and where the conversation ends.
class TestBrowserHost : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
};

namespace {

// Gives the four-byte length that precedes a message, in the machine's own byte order, as native
// messaging defines it. It is apart from framed() so that rows can announce a length that the
// bytes after it do not match.
QByteArray lengthOf(quint32 length)
{
    char prefix[sizeof length];
    std::memcpy(prefix, &length, sizeof length);
    return QByteArray(prefix, sizeof prefix);
}

QByteArray framed(const QByteArray &json)
{
    return lengthOf(quint32(json.size())) + json;
}

}

void TestBrowserHost::messages_data()
{
    QTest::addColumn<QByteArray>("input");
    // Each answer in turn: "ok", "ok NAME" (the name proposed), or "refused PART-OF-THE-REASON".
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("started");  // the handovers started, as the window reads them
    // 0 when the input ends between messages, even if some were refused; 1 when the framing is
    // bad, by a length over the limit or input that stops short.
    QTest::addColumn<int>("exitCode");

    const QByteArray link = R"("url":"https://shop.example/download.php?id=42")";
    const QByteArray handed = "{" + link + "}";
    const QString handedJson = QString::fromLatin1(handed);
    auto row = [](const char *name, const QByteArray &input, const QStringList &answers,
                  const QStringList &started, int exitCode = 0) {
        QTest::newRow(name) << input << answers << started << exitCode;
    };

    row("well-formed", framed(handed), {"ok"}, {handedJson});
    // The expected handover has its keys in alphabetical order, as QJsonObject keeps them, not in
    // the order of the message.
    row("every field", framed("{" + link + R"(,"referrer":"https://shop.example/account",)"
                              R"("fileName":"report-42.pdf","cookie":"session=abc; theme=dark"})"),
        {"ok report-42.pdf"},
        {R"({"cookie":"session=abc; theme=dark","fileName":"report-42.pdf","referrer":"https://shop.example/account",)"
         R"("url":"https://shop.example/download.php?id=42"})"});
    row("two messages, two windows", framed(handed) + framed(R"({"url":"http://b.example/f"})"),
        {"ok", "ok"}, {handedJson, R"({"url":"http://b.example/f"})"});
    row("no message", {}, {}, {});
    // handed.size() already counts both braces, so the spaces bring the message to exactly 65536
    // bytes, the largest size accepted. The row "too long" adds one more.
    const QByteArray padded = "{" + link + QByteArray(64 * 1024 - handed.size(), ' ') + "}";
    row("64 KiB exactly", framed(padded), {"ok"}, {handedJson});
    row("too long", lengthOf(64 * 1024 + 1) + padded + " ", {"refused longer than 65536 bytes"}, {}, 1);
    // The refusal has to come from the length alone: a host that read the body first would find it
    // cut short and, as in the row "truncated message", answer nothing.
    row("a length of 4 GiB", lengthOf(0xffffffffu) + handed, {"refused longer than"}, {}, 1);
    // Two of the four length bytes follow a complete message, which is still answered and started
    // before the exit code tells of the cut.
    row("truncated length", framed(handed) + lengthOf(20).left(2), {"ok"}, {handedJson}, 1);
    row("truncated message", lengthOf(quint32(handed.size()) + 10) + handed, {}, {}, 1);
    // Refusing the content leaves the framing intact, so the message after it is served and the
    // exit code stays 0.
    row("not JSON", framed("url=https://a.example/") + framed(handed), {"refused not a JSON object", "ok"},
        {handedJson});
    row("JSON after JSON", framed(handed + handed), {"refused not a JSON object"}, {});
    row("an array", framed("[" + handed + "]"), {"refused not a JSON object"}, {});
    row("a number for the URL", framed(R"({"url":42})"), {"refused \"url\" is not text"}, {});
    row("null for the name", framed("{" + link + R"(,"fileName":null})"), {"refused \"fileName\" is not text"}, {});
    row("cookies as an array", framed("{" + link + R"(,"cookie":["a=b"]})"), {"refused \"cookie\" is not text"}, {});
    row("an unknown field", framed("{" + link + R"(,"headers":{"X":"y"}})"), {"refused unknown field \"headers\""},
        {});
    row("no URL", framed(R"({"fileName":"a.zip"})"), {"refused no http or https URL"}, {});
    // The doubled backslashes in the last URL reach the JSON as escapes, so a real carriage return
    // and line feed appear only once it is parsed.
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/plain,x", "ftp://a.example/f",
                            "blob:https://a.example/1", "/relative/f.zip", "http://", "http://a.example/a b",
                            "http://a.example/a\\r\\nX-Injected: 1"}) {
        row(qPrintable(QStringLiteral("not http: %1").arg(QString::fromLatin1(url))),
            framed(R"({"url":")" + QByteArray(url) + R"("})"), {"refused no http or https URL"}, {});
    }
    // Names are altered rather than refused, and both the answer and the handover carry what
    // remains.
    row("a name with ../", framed("{" + link + R"(,"fileName":"../../.bashrc"})"), {"ok bashrc"},
        {R"({"fileName":"bashrc","url":"https://shop.example/download.php?id=42"})"});
    row("a bidi override", framed("{" + link + R"(,"fileName":"invoice\u202Efdp.exe"})"), {"ok invoicefdp.exe"},
        {R"({"fileName":"invoicefdp.exe","url":"https://shop.example/download.php?id=42"})"});
    row("a NUL", framed("{" + link + R"(,"fileName":"a\u0000b.txt"})"), {"ok ab.txt"},
        {R"({"fileName":"ab.txt","url":"https://shop.example/download.php?id=42"})"});
    // Nothing is left of this name, so the link is taken as if none had been given: a plain "ok"
    // and no fileName in the handover.
    row("a name of dots alone", framed("{" + link + R"(,"fileName":".."})"), {"ok"}, {handedJson});
    row("a cookie with a line break", framed("{" + link + R"(,"cookie":"a=b\r\nX-Injected: 1"})"),
        {"refused cookies are not one line"}, {});
    // The starter's error text comes back in the answer, and a failed start does not end the
    // conversation.
    row("the window cannot start", framed(R"({"url":"https://cannot.start/f"})") + framed(handed),
        {"refused could not be started: no such program", "ok"}, {handedJson});
}

void TestBrowserHost::messages()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, answers);

    QStringList started;
    BrowserHost host([&started](const BrowserHandover &handover, QString *error) {
        if (handover.url.contains(QLatin1String("cannot.start"))) {
            *error = QStringLiteral("no such program");
            return false;
        }
        started.append(QString::fromUtf8(handover.toJson()));
        return true;
    });
    QBuffer in(&input);
    QByteArray output;
    QBuffer out(&output);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QTEST(host.serve(in, out), "exitCode");
    QTEST(started, "started");

    QStringList said;
    QByteArrayView rest(output);
    // Each pass takes one answer off the front. The size checks come before the copy and the
    // slice, which need that many bytes to be there; stray bytes at the end fail the test.
    while (!rest.isEmpty()) {
        QVERIFY(rest.size() >= 4);
        quint32 length = 0;
        std::memcpy(&length, rest.data(), sizeof length);
        QVERIFY(rest.size() >= qsizetype(4 + length));
        const QJsonObject answer = QJsonDocument::fromJson(rest.sliced(4, length).toByteArray()).object();
        rest = rest.sliced(4 + length);
        if (answer.value(QStringLiteral("ok")).toBool()) {
            const QString name = answer.value(QStringLiteral("fileName")).toString();
            said.append(name.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + name);
        } else {
            said.append(QStringLiteral("refused ") + answer.value(QStringLiteral("error")).toString());
        }
    }
    QCOMPARE(said.size(), answers.size());
    for (qsizetype i = 0; i < said.size(); ++i) {
        const QString expected = answers.at(i);
        // A refusal need only contain the expected part of its reason; mid(8) drops the eight
        // characters of "refused ". An acceptance must match whole, so an unexpected name fails.
        const bool matches = expected.startsWith(QLatin1String("refused "))
                                 ? said.at(i).startsWith(QLatin1String("refused ")) && said.at(i).contains(expected.mid(8))
                                 : said.at(i) == expected;
        QVERIFY2(matches, qPrintable(said.at(i) + QStringLiteral(" -- expected ") + expected));
    }
}

QTEST_GUILESS_MAIN(TestBrowserHost)
#include "tst_browserhost.moc"

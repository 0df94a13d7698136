/*
 * Table-driven check of CommandLine::parse. Each row of arguments_data() holds an argument list,
 * program name first, with the action, URL, exit code and texts expected of it, and arguments()
 * parses that list once and compares. The application's name and version are set before any row
 * runs, because the parser's texts draw on them. The digest has no column of its own: arguments()
 * works out from the list itself whether one must have been kept.
 */
#include <QRegularExpression>
#include <QCoreApplication>
#include <QTest>

#include "app/CommandLine.h"

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
};

void TestCommandLine::initTestCase()
{
    // Qt Test calls this once, before the first row. The "--version" row expects exactly this name
    // and version in its text.
    QCoreApplication::setApplicationName(QStringLiteral("Fetchmere"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
}

namespace {
// Has 64 hexadecimal digits in lower case. arguments() compares the parsed digest's hex() with it
// byte for byte, so the case counts.
constexpr char GivenSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
}

void TestCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // a part of standard output; empty: nothing there
    QTest::addColumn<QString>("error");   // a part of standard error; empty: nothing there

    using A = CommandLine::Action;
    const QString url = QStringLiteral("https://example.org/disk image.iso?a=1&b=2");
    QTest::newRow("url") << QStringList{"fetchmere", url} << A::Start << url << 0 << "" << "";
    QTest::newRow("none") << QStringList{"fetchmere"} << A::Start << "" << 0 << "" << "";
    // After "--" even a word with a leading dash is the URL; the "-x" row below shows one refused
    // without it.
    QTest::newRow("after --") << QStringList{"fetchmere", "--", "-odd"} << A::Start << "-odd" << 0 << "" << "";
    QTest::newRow("two urls") << QStringList{"fetchmere", "http://a/1", "http://b/2"} << A::Refuse << ""
                              << 2 << "" << "fetchmere: Only one URL can be given; 2 were.";
    QTest::newRow("unknown option") << QStringList{"fetchmere", "--bogus", "http://a/1"} << A::Refuse << ""
                                    << 2 << "" << "Unknown option 'bogus'";
    QTest::newRow("refusal says where help is") << QStringList{"fetchmere", "-x"} << A::Refuse << "" << 2 << ""
                                                << "Try 'fetchmere --help' for more information.";
    QTest::newRow("--help") << QStringList{"fetchmere", "--help"} << A::Help << "" << 0
                            << "[options] [url]" << "";
    QTest::newRow("-h") << QStringList{"fetchmere", "-h"} << A::Help << "" << 0 << "--version" << "";
    // Help wins over the mistake: the row expects exit code 0 and nothing on standard error,
    // though "--bogus" without it is refused with 2.
    QTest::newRow("--help beside a mistake") << QStringList{"fetchmere", "--bogus", "--help"} << A::Help << ""
                                             << 0 << "Usage:" << "";
    QTest::newRow("--help-all is unknown") << QStringList{"fetchmere", "--help-all"} << A::Refuse << "" << 2 << ""
                                           << "Unknown option 'help-all'";
    QTest::newRow("--version") << QStringList{"fetchmere", "--version"} << A::Version << "" << 0
                               << "Fetchmere 1.2.3\n" << "";
    const QString sha256 = QString::fromLatin1(GivenSha256);
    // This row and the next cover both ways to attach the value, as the next argument or after
    // "=", and both spellings, "sha-256" and "sha256".
    QTest::newRow("--checksum") << QStringList{"fetchmere", "--checksum", "sha-256=" + sha256, url} << A::Start
                                << url << 0 << "" << "";
    QTest::newRow("--checksum=") << QStringList{"fetchmere", "--checksum=sha256=" + sha256, url} << A::Start
                                 << url << 0 << "" << "";
    QTest::newRow("--checksum without a URL") << QStringList{"fetchmere", "--checksum", "sha-256=" + sha256}
                                              << A::Refuse << "" << 2 << "" << "--checksum needs the URL";
    QTest::newRow("--checksum of an unknown algorithm")
        << QStringList{"fetchmere", "--checksum", "blake2b=" + sha256, url} << A::Refuse << "" << 2 << ""
        << "names the digest algorithm \"blake2b\"";
    // Cut to 60 of its 64 digits, so the algorithm is known and only the length is wrong.
    QTest::newRow("--checksum malformed") << QStringList{"fetchmere", "--checksum", "sha-256=" + sha256.left(60), url}
                                          << A::Refuse << "" << 2 << "" << "64 hexadecimal digits";
    // The option stands last, so nothing follows it to be its value; the URL before it is not
    // taken for one.
    QTest::newRow("--checksum without its value") << QStringList{"fetchmere", url, "--checksum"} << A::Refuse << ""
                                                  << 2 << "" << "Missing value after '--checksum'";
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, error);
    const CommandLine line = CommandLine::parse(arguments);
    // QTEST looks up the named column in the current row, so these three need no QFETCH.
    QTEST(line.action(), "action");
    QTEST(line.url(), "url");
    QTEST(line.exitCode(), "exitCode");
    // The digest given is the one kept for the URL.
    const qsizetype given = arguments.indexOf(QRegularExpression(QStringLiteral("^--checksum.*")));
    // The pattern matches both "--checksum" and "--checksum=...", and indexOf gives -1 when
    // neither is there. A refused row must keep no digest even if a well-formed one was given.
    if (line.action() == CommandLine::Action::Start && given >= 0)
        QCOMPARE(line.checksum().value_or(Digest()).hex(), QByteArray(GivenSha256));
    else
        QVERIFY(!line.checksum());
    // The empty case needs its own branch: every string contains the empty one, so contains()
    // alone would let unexpected text pass.
    QVERIFY2(output.isEmpty() ? line.output().isEmpty() : line.output().contains(output), qPrintable(line.output()));
    QVERIFY2(error.isEmpty() ? line.error().isEmpty() : line.error().contains(error), qPrintable(line.error()));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

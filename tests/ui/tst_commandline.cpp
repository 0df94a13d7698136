/*
 * Parses argument lists with CommandLine::parse() and checks the outcome: the action, the URL, the
 * exit code, the texts for standard output and standard error, and the option values. Nothing is
 * started or printed, since the parsed object holds it all. One table covers the general cases,
 * while --limit-rate and --connections have tables of their own that try each value in both
 * spellings of the option. A refusal has exit code 2 throughout and leaves the option values
 * unset.
 */
#include <QRegularExpression>
#include <QCoreApplication>
#include <QTest>

#include "app/CommandLine.h"

// Qt Test calls the private slots in the order declared here and runs a test once for each row of
// the slot with the same name and "_data" at its end.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void limitRate_data();
    void limitRate();
    void helpTellsOfTheLimit();
    void connections_data();
    void connections();
};

// Runs once before the tests. The "--version" row expects "Fetchmere 1.2.3", which is put together
// from the name and version set here.
void TestCommandLine::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Fetchmere"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
}

namespace {
// The one digest used by the rows, 64 hexadecimal digits long; arguments() compares the parsed
// checksum with it, so a row that is to be accepted must give this value.
constexpr char GivenSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
}

void TestCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    // Empty whenever the arguments are refused, even if they hold a valid URL.
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // a part of standard output; empty: nothing there
    QTest::addColumn<QString>("error");   // a part of standard error; empty: nothing there

    using A = CommandLine::Action;
    // The blank and the ampersand check that a URL is passed on exactly as given, without being
    // split or encoded.
    const QString url = QStringLiteral("https://example.org/disk image.iso?a=1&b=2");
    QTest::newRow("url") << QStringList{"fetchmere", url} << A::Start << url << 0 << "" << "";
    QTest::newRow("none") << QStringList{"fetchmere"} << A::Start << "" << 0 << "" << "";
    // After "--" an argument that begins with a dash is a URL and no longer an option.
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
    // Asking for help wins over the unknown option: the usage goes to standard output, standard
    // error stays empty and the exit code is 0.
    QTest::newRow("--help beside a mistake") << QStringList{"fetchmere", "--bogus", "--help"} << A::Help << ""
                                             << 0 << "Usage:" << "";
    QTest::newRow("--help-all is unknown") << QStringList{"fetchmere", "--help-all"} << A::Refuse << "" << 2 << ""
                                           << "Unknown option 'help-all'";
    QTest::newRow("--version") << QStringList{"fetchmere", "--version"} << A::Version << "" << 0
                               << "Fetchmere 1.2.3\n" << "";
    const QString sha256 = QString::fromLatin1(GivenSha256);
    QTest::newRow("--checksum") << QStringList{"fetchmere", "--checksum", "sha-256=" + sha256, url} << A::Start
                                << url << 0 << "" << "";
    // The first equals sign ends the option's name and the second ends the algorithm's. This row
    // also leaves the dash out of the algorithm's name, so both "sha-256" and "sha256" are
    // accepted.
    QTest::newRow("--checksum=") << QStringList{"fetchmere", "--checksum=sha256=" + sha256, url} << A::Start
                                 << url << 0 << "" << "";
    QTest::newRow("--checksum without a URL") << QStringList{"fetchmere", "--checksum", "sha-256=" + sha256}
                                              << A::Refuse << "" << 2 << "" << "--checksum needs the URL";
    QTest::newRow("--checksum of an unknown algorithm")
        << QStringList{"fetchmere", "--checksum", "blake2b=" + sha256, url} << A::Refuse << "" << 2 << ""
        << "names the digest algorithm \"blake2b\"";
    // Four digits short of the 64 that SHA-256 needs, so the algorithm is known and the length is
    // what gets refused.
    QTest::newRow("--checksum malformed") << QStringList{"fetchmere", "--checksum", "sha-256=" + sha256.left(60), url}
                                          << A::Refuse << "" << 2 << "" << "64 hexadecimal digits";
    // The option comes last here, because with the URL after it the URL would be taken as its
    // value.
    QTest::newRow("--checksum without its value") << QStringList{"fetchmere", url, "--checksum"} << A::Refuse << ""
                                                  << 2 << "" << "Missing value after '--checksum'";
    QTest::newRow("--limit-rate without its value") << QStringList{"fetchmere", url, "--limit-rate"} << A::Refuse
                                                    << "" << 2 << "" << "Missing value after '--limit-rate'";
    QTest::newRow("--from-browser") << QStringList{"fetchmere", "--from-browser"} << A::Start << "" << 0 << "" << "";
    QTest::newRow("--from-browser with a URL") << QStringList{"fetchmere", "--from-browser", url} << A::Refuse << ""
                                               << 2 << "" << "from standard input";
    // There is no URL here either, yet the message must name the clash with --from-browser and not
    // the missing URL.
    QTest::newRow("--from-browser with --checksum")
        << QStringList{"fetchmere", "--from-browser", "--checksum", "sha-256=" + sha256} << A::Refuse << "" << 2
        << "" << "--checksum cannot be given with --from-browser";
    QTest::newRow("--help tells of --from-browser") << QStringList{"fetchmere", "--help"} << A::Help << "" << 0
                                                    << "--from-browser" << "";
    QTest::newRow("--help tells of --connections") << QStringList{"fetchmere", "--help"} << A::Help << "" << 0
                                                   << "--connections <n>" << "";
    QTest::newRow("--connections without its value") << QStringList{"fetchmere", url, "--connections"} << A::Refuse
                                                     << "" << 2 << "" << "Missing value after '--connections'";
}

void TestCommandLine::limitRate_data()
{
    QTest::addColumn<QString>("rate");
    // The casts in the rows matter: Qt Test requires each value to have exactly the column's type,
    // and a plain int would not do.
    QTest::addColumn<qint64>("bytesPerSecond");  // -1: refused
    QTest::addColumn<QString>("error");           // a part of standard error when refused

    QTest::newRow("bytes") << "50000" << qint64(50000) << "";
    // 500 * 1024 = 512000. The units count in powers of 1024 and may be written in either case.
    QTest::newRow("k is 1024") << "500k" << qint64(512000) << "";
    QTest::newRow("K") << "500K" << qint64(512000) << "";
    QTest::newRow("M") << "2M" << qint64(2 * 1024 * 1024) << "";
    // The fraction is applied before the result becomes whole: 1.5 * 1048576 = 1572864.
    QTest::newRow("a fraction") << "1.5m" << qint64(1572864) << "";
    QTest::newRow("a fraction alone") << ".5k" << qint64(512) << "";
    QTest::newRow("G") << "1g" << (qint64(1) << 30) << "";
    // An accepted value, so limitRate() holds 0; that differs from the empty optional of a command
    // line without the option.
    QTest::newRow("0 is no limit") << "0" << qint64(0) << "";
    QTest::newRow("a unit curl lacks") << "5x" << qint64(-1) << "\"5x\" is no rate";
    // The error quotes "-5k", so the argument after --limit-rate is taken as its value even though
    // it begins with a dash.
    QTest::newRow("negative") << "-5k" << qint64(-1) << "\"-5k\" is no rate";
    QTest::newRow("empty") << "" << qint64(-1) << "is no rate";
    QTest::newRow("two units") << "5kk" << qint64(-1) << "is no rate";
    QTest::newRow("blanks") << "5 k" << qint64(-1) << "is no rate";
    // Cut to a whole number this would be 0, which means no limit at all, so it is refused
    // instead.
    QTest::newRow("below a byte") << "0.4" << qint64(-1) << "less than a byte a second";
    // With t as 1024 to the fourth power this is 2 to the 51st, which still fits in a qint64; the
    // bound checked is lower than what the type can hold.
    QTest::newRow("past any line") << "2048t" << qint64(-1) << "more than a rate can be limited to";
    // Four hundred digits are beyond even the range of a double, and must still be reported as too
    // much rather than as no rate.
    QTest::newRow("huge") << QString(400, QLatin1Char('9')) << qint64(-1) << "more than a rate";
}

void TestCommandLine::limitRate()
{
    QFETCH(QString, rate);
    QFETCH(qint64, bytesPerSecond);
    QFETCH(QString, error);
    const QString url = QStringLiteral("http://example.org/f");
    // The option's two spellings mean the same.
    for (const QStringList &arguments : {QStringList{"fetchmere", "--limit-rate", rate, url},
                                         QStringList{"fetchmere", "--limit-rate=" + rate, url}}) {
        const CommandLine line = CommandLine::parse(arguments);
        // The expected error is only a part of the text, so the fixed prefix naming the option is
        // checked apart from it.
        if (bytesPerSecond < 0) {
            QCOMPARE(line.action(), CommandLine::Action::Refuse);
            QCOMPARE(line.exitCode(), 2);
            QVERIFY(!line.limitRate());
            QVERIFY2(line.error().startsWith("fetchmere: --limit-rate: "), qPrintable(line.error()));
            QVERIFY2(line.error().contains(error), qPrintable(line.error()));
        } else {
            QCOMPARE(line.action(), CommandLine::Action::Start);
            QCOMPARE(line.url(), url);
            // Comparing with a filled optional makes a missing value fail too, also in the row
            // that expects 0.
            QCOMPARE(line.limitRate(), std::optional<qint64>(bytesPerSecond));
        }
    }
}

void TestCommandLine::helpTellsOfTheLimit()
{
    const CommandLine line = CommandLine::parse({"fetchmere", "--help"});
    // The pattern allows any number of blanks between the option and its description, so the width
    // of the help's columns does not matter.
    QVERIFY2(line.output().contains(QRegularExpression("--limit-rate <rate> +Reads at most")), qPrintable(line.output()));
    QVERIFY(!CommandLine::parse({"fetchmere", "http://a/1"}).limitRate());
}

void TestCommandLine::connections_data()
{
    QTest::addColumn<QString>("count");
    // 0 can mark a refusal because "0" is itself refused; the accepted counts run from 1 to 16,
    // and the rows try both ends and the values just outside.
    QTest::addColumn<int>("connections");  // 0: refused
    QTest::newRow("four") << "4" << 4;
    QTest::newRow("one, as ever") << "1" << 1;
    QTest::newRow("the most") << "16" << 16;
    QTest::newRow("none") << "0" << 0;
    QTest::newRow("past the most") << "17" << 0;
    QTest::newRow("negative") << "-2" << 0;
    QTest::newRow("no number") << "x" << 0;
    QTest::newRow("a fraction") << "2.5" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestCommandLine::connections()
{
    QFETCH(QString, count);
    QFETCH(int, connections);
    const QString url = QStringLiteral("http://example.org/f");
    for (const QStringList &arguments : {QStringList{"fetchmere", "--connections", count, url},
                                         QStringList{"fetchmere", "--connections=" + count, url}}) {
        const CommandLine line = CommandLine::parse(arguments);
        if (connections == 0) {
            QCOMPARE(line.action(), CommandLine::Action::Refuse);
            QCOMPARE(line.exitCode(), 2);
            QVERIFY(!line.connections());
            // The value is quoted back as typed, so the empty one shows as a pair of quotation
            // marks. Only the start is compared, which leaves room for further lines after this
            // one.
            QVERIFY2(line.error().startsWith("fetchmere: --connections: \"" + count + "\" is no number of connections: "
                                             "give one from 1 to 16.\n"),
                     qPrintable(line.error()));
        } else {
            QCOMPARE(line.action(), CommandLine::Action::Start);
            QCOMPARE(line.url(), url);
            QCOMPARE(line.connections(), std::optional<int>(connections));
        }
    }
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, error);
    const CommandLine line = CommandLine::parse(arguments);
    QTEST(line.action(), "action");
    QTEST(line.url(), "url");
    // Taken from the row by name, as are the action and the URL; the columns fetched above are
    // those needed for partial matches.
    QTEST(line.exitCode(), "exitCode");
    // The digest given is the one kept for the URL.
    const qsizetype given = arguments.indexOf(QRegularExpression(QStringLiteral("^--checksum.*")));
    // indexOf() with a pattern needs the whole argument to match, hence the ".*" that lets it find
    // "--checksum=..." as well as "--checksum"; it gives -1 when there is none. A digest that was
    // given but belongs to refused arguments must not be kept, which the other branch checks.
    if (line.action() == CommandLine::Action::Start && given >= 0)
        QCOMPARE(line.checksum().value_or(Digest()).hex(), QByteArray(GivenSha256));
    else
        QVERIFY(!line.checksum());
    // Set only when the arguments are accepted: a refused --from-browser, such as the one with a
    // URL, reads as false.
    QCOMPARE(line.fromBrowser(), line.action() == CommandLine::Action::Start && arguments.contains("--from-browser"));
    QVERIFY(!line.connections());
    // An empty expectation demands an empty text, so a message on the wrong stream fails the row.
    QVERIFY2(output.isEmpty() ? line.output().isEmpty() : line.output().contains(output), qPrintable(line.output()));
    QVERIFY2(error.isEmpty() ? line.error().isEmpty() : line.error().contains(error), qPrintable(line.error()));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

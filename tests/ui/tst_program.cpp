/*
 * Starts the built program as a child process, once for each data row, and compares what it prints
 * and returns with what the row expects. One pair of functions covers the answers to options and
 * refused arguments, with and without a display; the other covers the language of the help text
 * under different locale variables. Both edit a copy of the test's own environment, so no row
 * affects the next. The program's path comes from FETCHMERE_PROGRAM and the expected version from
 * FETCHMERE_VERSION, so both have to be set before the test runs.
 */
#include <QProcess>
#include <QTest>

// The built program's answers on its command line, streams and exit codes as a shell sees them.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void speaksTheLanguageTheEnvironmentNames_data();
    void speaksTheLanguageTheEnvironmentNames();
};

void TestProgram::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");  // whether the program finds a display
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // the start of standard output; empty: nothing there
    QTest::addColumn<QString>("error");   // a part of standard error; empty: nothing there

    QTest::newRow("--help without a display") << QStringList{"--help"} << false << 0 << "Usage: " << "";
    QTest::newRow("--version without a display")
        << QStringList{"--version"} << false << 0
        << QStringLiteral("Fetchmere %1\n").arg(qEnvironmentVariable("FETCHMERE_VERSION")) << "";
    // A refused command line exits with 2 and writes to standard error alone; the message carries
    // the number of URLs given, here 2.
    QTest::newRow("two urls") << QStringList{"http://a.example/1", "http://b.example/2"} << true << 2 << ""
                              << "Only one URL can be given; 2 were.";
    // A refusal needs no display: it is read before any window could be.
    QTest::newRow("two urls without a display")
        << QStringList{"http://a.example/1", "http://b.example/2"} << false << 2 << ""
        << "Only one URL can be given; 2 were.";
    QTest::newRow("unknown option without a display") << QStringList{"--bogus"} << false << 2 << ""
                                                       << "Unknown option 'bogus'.";
    // Qt's options stand on both sides of the unknown one, and fusion is the value of -style, not
    // an argument of its own.
    QTest::newRow("unknown option beside Qt's, without a display")
        << QStringList{"-style", "fusion", "--bogus", "-reverse"} << false << 2 << "" << "Unknown option 'bogus'.";
    // Qt's own options are Qt's: the refusal names only the unknown one.
    QTest::newRow("unknown option") << QStringList{"-platform", "offscreen", "--bogus"} << true << 2 << ""
                                    << "Unknown option 'bogus'.";
}

void TestProgram::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!display) {
        // All three have to go: any one left over from the session or the test runner could still
        // give Qt a platform to open.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("FETCHMERE_PROGRAM"), arguments);
    // False means either that the program could not be started or that it still ran after 60
    // seconds; errorString() tells which.
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // The exit code has a meaning only after a normal exit, so a crash is ruled out before it is
    // read.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
}

void TestProgram::speaksTheLanguageTheEnvironmentNames_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("own");  // a line of the program's own help
    QTest::addColumn<QString>("qt");   // and one of Qt's, from Debian's qt6-translations-l10n
    QTest::newRow("LANG") << QStringList{"LANG=de_DE.UTF-8"} << "Lädt eine Datei über HTTP herunter" << "Aufruf:";
    QTest::newRow("LC_MESSAGES over LANG") << QStringList{"LANG=de_DE.UTF-8", "LC_MESSAGES=fr_FR.UTF-8"}
                                           << "Télécharge un fichier par HTTP" << "Utilisation :";
    QTest::newRow("LC_ALL over both") << QStringList{"LANG=fr_FR.UTF-8", "LC_MESSAGES=fr_FR.UTF-8", "LC_ALL=de_DE.UTF-8"}
                                      << "Lädt eine Datei über HTTP herunter" << "Aufruf:";
    // LANGUAGE is a list in order of preference: fr is taken before de, and before the German that
    // LANG names.
    QTest::newRow("LANGUAGE first") << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=fr:de"}
                                    << "Télécharge un fichier par HTTP" << "";
    // Qt's own texts still follow it.
    QTest::newRow("a language without translation") << QStringList{"LANG=it_IT.UTF-8"}
                                                     << "Downloads one file over HTTP" << "Utilizzo:";
    QTest::newRow("C") << QStringList{"LANG=C"} << "Downloads one file over HTTP" << "Usage:";
}

void TestProgram::speaksTheLanguageTheEnvironmentNames()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, own);
    QFETCH(QString, qt);
    QProcessEnvironment given = QProcessEnvironment::systemEnvironment();
    // Cleared first, because a variable inherited from the session could outrank the row's: an
    // LC_ALL set there would beat a row that sets only LANG.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        given.remove(QString::fromLatin1(name));
    // Split at the first equals sign: "LANGUAGE=fr:de" gives the name "LANGUAGE" and the value
    // "fr:de".
    for (const QString &setting : environment)
        given.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess program;
    program.setProcessEnvironment(given);
    program.start(qEnvironmentVariable("FETCHMERE_PROGRAM"), {QStringLiteral("--help")});
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    // The expected texts hold letters outside ASCII, so the bytes are read as UTF-8, whatever
    // locale the test itself runs in.
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(out.contains(own), qPrintable(out));
    QVERIFY2(out.contains(qt), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

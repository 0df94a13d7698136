#include <QProcess>
#include <QTest>

// The built program's answers on its command line, streams and exit codes as a shell sees them.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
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
    QTest::newRow("two urls") << QStringList{"http://a.example/1", "http://b.example/2"} << true << 2 << ""
                              << "Only one URL can be given; 2 were.";
    // A refusal needs no display: it is read before any window could be.
    QTest::newRow("two urls without a display")
        << QStringList{"http://a.example/1", "http://b.example/2"} << false << 2 << ""
        << "Only one URL can be given; 2 were.";
    QTest::newRow("unknown option without a display") << QStringList{"--bogus"} << false << 2 << ""
                                                       << "Unknown option 'bogus'.";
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
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("FETCHMERE_PROGRAM"), arguments);
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

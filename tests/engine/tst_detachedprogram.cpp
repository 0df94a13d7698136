#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/DetachedProgram.h"

// A program started for a browser's link gets the link on its standard input, runs in the
// folder it is given, and is not waited for.
class TestDetachedProgram : public QObject
{
    Q_OBJECT
private slots:
    void inputArgumentsAndFolder();
    void programThatCannotStart_data();
    void programThatCannotStart();
};

void TestDetachedProgram::inputArgumentsAndFolder()
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report"));
    // Ends a while after it read its input: the start must not wait for it.
    const QString script = QStringLiteral("cat > '%1.part'; pwd >> '%1.part'; echo \"$0 $1\" >> '%1.part'; "
                                          "sleep 2; mv '%1.part' '%1'").arg(report);
    // More than a pipe holds at once.
    const QByteArray input = "{\"url\":\"https://a.example/f\",\"cookie\":\"a=b\"}" + QByteArray(100000, ' ');
    QString error;
    QElapsedTimer started;
    started.start();
    QVERIFY2(DetachedProgram::start(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), script, QStringLiteral("sh"), QStringLiteral("one")},
                                    dir.path(), input, &error),
             qPrintable(error));
    QVERIFY(started.elapsed() < 1500);
    QVERIFY(!QFile::exists(report));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 10000);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    QCOMPARE(got.left(input.size()), input);
    QCOMPARE(got.mid(input.size()), QFile::encodeName(QDir(dir.path()).canonicalPath()) + "\nsh one\n");
}

void TestDetachedProgram::programThatCannotStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::newRow("no such program") << "/nonexistent/fetchmere" << QDir::tempPath();
    QTest::newRow("not a program") << "/etc/hostname" << QDir::tempPath();
    QTest::newRow("no such folder") << "/bin/true" << "/nonexistent/folder";
}

void TestDetachedProgram::programThatCannotStart()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QString error;
    QVERIFY(!DetachedProgram::start(program, {}, folder, "{}", &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestDetachedProgram)
#include "tst_detachedprogram.moc"

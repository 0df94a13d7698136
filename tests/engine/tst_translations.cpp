// Every text the program shows has a finished translation in every language it ships: lupdate
// run over the tree finds nothing new, nothing gone and nothing unfinished in the catalogues.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void catalogueIsComplete_data();
    void catalogueIsComplete();
};

void TestTranslations::catalogueIsComplete_data()
{
    QTest::addColumn<QString>("catalogue");
    const QDir translations(qEnvironmentVariable("FETCHMERE_SOURCE_DIR") + QStringLiteral("/translations"));
    const QStringList found = translations.entryList({QStringLiteral("fetchmere_*.ts")}, QDir::Files);
    QVERIFY(found.contains(QStringLiteral("fetchmere_de.ts")));
    QVERIFY(found.contains(QStringLiteral("fetchmere_fr.ts")));
    for (const QString &name : found)
        QTest::newRow(qPrintable(name)) << translations.filePath(name);
}

void TestTranslations::catalogueIsComplete()
{
    QFETCH(QString, catalogue);
    const QString source = qEnvironmentVariable("FETCHMERE_SOURCE_DIR");
    QFile original(catalogue);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    QTemporaryDir dir;
    const QString copy = dir.filePath(QFileInfo(catalogue).fileName());
    QVERIFY(QFile::copy(catalogue, copy));

    // As the build's update_translations target runs it.
    QProcess lupdate;
    lupdate.setWorkingDirectory(source);
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(qEnvironmentVariable("FETCHMERE_LUPDATE"),
                  {QStringLiteral("-I"), source, QStringLiteral("app"), QStringLiteral("dialogs"),
                   QStringLiteral("platform"), QStringLiteral("progress"), QStringLiteral("transfer"),
                   QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-ts"), copy});
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    const QString said = QString::fromLocal8Bit(lupdate.readAll());
    QVERIFY2(lupdate.exitCode() == 0, qPrintable(said));
    // A tr() lupdate cannot place would be a text nobody translates.
    QVERIFY2(!said.contains(QLatin1String("tr() cannot be called")) && !said.contains(QLatin1String("lacks Q_OBJECT")),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("(0 new and")), qPrintable(said));

    QFile updated(copy);
    QVERIFY(updated.open(QIODevice::ReadOnly));
    const QByteArray after = updated.readAll();
    QVERIFY2(!after.contains("type=\"unfinished\""), "a text has no finished translation");
    QVERIFY2(!after.contains("type=\"vanished\"") && !after.contains("type=\"obsolete\""), "a translation has no text");
    QVERIFY2(after == before, "lupdate changes the catalogue: run `cmake --build build --target update_translations`");
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"

/*
 * Drives choose and forget around the environment variable that keeps Qt's X11 plugin from using
 * shared memory for images. choose fills in "1" only where the variable is unset, and forget takes
 * away only what choose put there.
 */
#include <QTest>

#include "platform/gui/SocketImages.h"

// The choice of how pixels reach the X server is made for this process alone, and never over
// the user's own.
class TestSocketImages : public QObject
{
    Q_OBJECT
private slots:
    void choiceIsOursAlone_data();
    void choiceIsOursAlone();
};

void TestSocketImages::choiceIsOursAlone_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("userValue");
    QTest::addColumn<QByteArray>("whileStarting");
    QTest::newRow("not set: chosen, then gone") << false << QByteArray() << QByteArray("1");
    QTest::newRow("set by the user: kept") << true << QByteArray("0") << QByteArray("0");
    QTest::newRow("set empty by the user: kept") << true << QByteArray() << QByteArray();
}

void TestSocketImages::choiceIsOursAlone()
{
    QFETCH(bool, userSet);
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, whileStarting);
    const char *name = "QT_XCB_NO_MITSHM";
    if (userSet)
        qputenv(name, userValue);
    else
        qunsetenv(name);

    SocketImages::choose();
    // qgetenv gives an empty array for an unset variable and for an empty one alike, so both
    // stages also ask whether it is set.
    QCOMPARE(qEnvironmentVariableIsSet(name), true);
    QCOMPARE(qgetenv(name), whileStarting);
    SocketImages::forget();
    QCOMPARE(qEnvironmentVariableIsSet(name), userSet);
    QCOMPARE(qgetenv(name), userValue);
    // The variable outlives the row, so it is removed here.
    qunsetenv(name);
}

QTEST_GUILESS_MAIN(TestSocketImages)
#include "tst_socketimages.moc"

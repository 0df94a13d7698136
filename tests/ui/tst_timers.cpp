/*
 * Runs downloads through the main window and checks what the two timer handlers write into its
 * labels. Each test builds a Main on the fakes made in init, starts a download through the
 * dialogs, feeds the reply with deliver and then calls the handlers itself. Speed comes from the
 * manual clock, elapsed time from the number of ticks, so a test sets the clock before it sends
 * the request and again before it delivers bytes.
 */
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "app/Main.h"
#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmExist.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "progress/PictureBox.h"
#include "progress/SizeTexts.h"

namespace {

// Typed in full: a bare name would be taken in the folder the save dialog shows.
const QString Path = QDir::current().absoluteFilePath(QStringLiteral("f.bin"));

// The header of a reply with a known size; a body may be appended to it, and fewer bytes than
// length leave the download running.
QByteArray header200(qint64 length)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

}

// The main window on a connection, a clock and a disk the test drives by hand; the ticks are
// called directly.
class TestTimers : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the decimal point that literals such as "0.5 kB/s" and "2.00 KB" expect, whatever the
    // system's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init();
    void cleanup();
    void noTotalChangesNothing();
    void percentRounds_data();
    void percentRounds();
    void oneByteMissingStillRuns();
    void allStoredCompletes();
    void elapsedClock_data();
    void elapsedClock();
    void remainingTime_data();
    void remainingTime();
    void unknownSizeShowsReceivedAndCompletesAtClose();
    void idleProgramSleeps();

private:
    // Download and OK in the save dialog, with Resume in the prompt when the file is there: the
    // request is sent at the clock's time.
    void startDownload(Main &main);

    // The services hold plain pointers to the three fakes below; the test owns those and deletes
    // them itself.
    std::unique_ptr<TestServices> m_services;
    MemoryFiles *m_files = nullptr;
    ManualClock *m_clock = nullptr;
    FakeConnection *m_connection = nullptr;
};

void TestTimers::init()
{
    // New fakes for every row, so files, sent requests and connection counts of one row never
    // reach the next.
    m_services = std::make_unique<TestServices>();
    m_files = new MemoryFiles;
    m_clock = new ManualClock;
    m_connection = new FakeConnection;
    m_services->files = m_files;
    m_services->clock = m_clock;
    m_services->connection = m_connection;
}

void TestTimers::cleanup()
{
    // The services go first because they still point at the fakes. Each Main is a local of its
    // test and is gone by now.
    m_services.reset();
    delete m_connection;
    delete m_clock;
    delete m_files;
}

void TestTimers::startDownload(Main &main)
{
    main.Text1->setText(QStringLiteral("http://h/") + Path);
    main.Command1_Click();
    QVERIFY(main.saveDialog());
    main.saveDialog()->FilePath->setText(Path);
    main.saveDialog()->Command1_Click();
    // The dialog is asked for again because it may have closed on OK; a prompt is there only when
    // the file already exists.
    if (frmExist *prompt = main.saveDialog() ? main.saveDialog()->prompt() : nullptr)
        prompt->Command2_Click();
    QCOMPARE(main.transfer().state(), Transfer::State::Connecting);
    // One request for each connection made.
    QCOMPARE(m_connection->sent.size(), m_connection->connects);
}

void TestTimers::noTotalChangesNothing()
{
    Main main(m_services->services());
    startDownload(main);
    // The position already reads 1 before a byte has arrived, so it alone does not tell that data
    // came.
    QCOMPARE(main.transfer().counters().ReceivedPos, qint64(1));
    // A marker text: if the tick wrote anything into the label, even an empty text, it would be
    // gone.
    main.lblSize->setText(QStringLiteral("old"));
    main.timers().tmrUpdateProgress_Timer();
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSize->text(), QStringLiteral("old"));
    QVERIFY(main.lblRecieve->text().isEmpty());
    QVERIFY(main.lblElapsed->text().isEmpty());
    QCOMPARE(main.timers().elapsed().ElapsedSeconds, 0);
}

void TestTimers::percentRounds_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    // Rounds to the nearest whole percent with halves up: 99.6 gives 100, 0.4 gives 0 and 0.5
    // gives 1.
    QTest::newRow("996 of 1000") << qint64(996) << qint64(1000) << 100;
    QTest::newRow("4 of 1000") << qint64(4) << qint64(1000) << 0;
    QTest::newRow("5 of 1000") << qint64(5) << qint64(1000) << 1;
    QTest::newRow("half") << qint64(500) << qint64(1000) << 50;
    QTest::newRow("none yet") << qint64(0) << qint64(1000) << 0;
    // Both sizes are beyond 32 bits or close to it; qint64 stands first so that the whole product
    // is computed in 64 bits.
    QTest::newRow("past 4 GiB") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 50;
}

// An existing file of the stored length, continued: the header alone gives the total.
void TestTimers::percentRounds()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    // Only the file's length matters here, so gigabytes need not be held in memory.
    m_files->keepBytes = false;
    m_files->sizes[Path] = stored;
    Main main(m_services->services());
    startDownload(main);
    QCOMPARE(main.transfer().target().ResumeOffset, stored);
    // The last position in the range is inclusive: for 996 of 1000 it reads "bytes 996-999/1000"
    // with a length of 4.
    m_connection->deliver("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(stored)
                          + "-" + QByteArray::number(total - 1) + "/" + QByteArray::number(total)
                          + "\r\nContent-Length: " + QByteArray::number(total - stored) + "\r\n\r\n");
    QCOMPARE(main.transfer().state(), Transfer::State::Receiving);
    main.timers().tmrUpdateProgress_Timer();
    QCOMPARE(main.timers().Percent(), percent);
    QCOMPARE(main.lblRecieve->text(), PROBas::FormatSize(stored));
    QCOMPARE(main.lblSize->text(), PROBas::FormatSize(total));
}

void TestTimers::oneByteMissingStillRuns()
{
    Main main(m_services->services());
    m_clock->now = 100;
    startDownload(main);
    // 999 bytes in 1.998 s: 500 bytes a second.
    m_clock->now = 101.998;
    m_connection->deliver(header200(1000) + QByteArray(999, 'x'));
    QCOMPARE(main.transfer().counters().Speed, 0.5);
    main.timers().tmrUpdateProgress_Timer();
    main.timers().tmrTimeLeft_Timer();
    // The missing byte needs 1 / 500 s, which rounds down to zero. The remaining time therefore
    // reads as finished while the download is not, and the checks below make sure nothing else
    // takes it for the end.
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("00:00:00"));
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0.5 kB/s"));
    // One tick counts one second, although the manual clock moved by 1.998.
    QCOMPARE(main.lblElapsed->text(), QStringLiteral("00:00:01"));
    QVERIFY(main.Command1->isEnabled());
    QVERIFY(!main.cmdRun->isEnabled());
    QVERIFY(main.lblStatus->isHidden());
    QCOMPARE(main.transfer().counters().TotalSize, 1000);
    QCOMPARE(main.transfer().state(), Transfer::State::Receiving);
}

void TestTimers::allStoredCompletes()
{
    Main main(m_services->services());
    // isVisible below is true only for a widget whose window is shown.
    main.show();
    m_clock->now = 10;
    startDownload(main);
    m_clock->now = 11;
    m_connection->deliver(header200(1000) + QByteArray(500, 'a'));
    for (int i = 0; i < 7; ++i)
        main.timers().tmrTimeLeft_Timer();
    // Disabled by hand, so that finding it enabled below proves that completion enables it.
    main.Command1->setEnabled(false);
    // 500 + 500 reaches the announced 1000, which ends the download without waiting for the server
    // to close.
    m_connection->deliver(QByteArray(500, 'b'));
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0 kB/s"));
    QCOMPARE(main.lblElapsed->text(), QStringLiteral("00:00:07"));
    QVERIFY(main.Picture1->isHidden());
    QVERIFY(main.lblStatus->isVisible());
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Completed"));
    QVERIFY(main.cmdRun->isEnabled());
    QVERIFY(main.Command1->isEnabled());
    QCOMPARE(main.lblRecieve->text(), PROBas::FormatSize(1000));
    QCOMPARE(main.timers().Percent(), 0);  // Reset puts the bar back at 0
    QCOMPARE(main.transfer().state(), Transfer::State::Completed);
    QCOMPARE(m_connection->State(), 0);
    QCOMPARE(m_files->files.value(Path), QByteArray(500, 'a') + QByteArray(500, 'b'));
    // The clock stands still once the download is complete.
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblElapsed->text(), QStringLiteral("00:00:07"));
    QCOMPARE(main.timers().elapsed().ElapsedSeconds, 7);
}

void TestTimers::elapsedClock_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1") << 1 << "00:00:01";
    QTest::newRow("59") << 59 << "00:00:59";
    QTest::newRow("60") << 60 << "00:01:00";
    QTest::newRow("3600") << 3600 << "01:00:00";
    QTest::newRow("3601") << 3601 << "01:00:01";
}

void TestTimers::elapsedClock()
{
    QFETCH(int, ticks);
    QFETCH(QString, shown);
    Main main(m_services->services());
    startDownload(main);
    m_connection->deliver(header200(1000));
    // The manual clock stays where it is, so the text can only come from counting ticks.
    for (int i = 0; i < ticks; ++i)
        main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblElapsed->text(), shown);
}

void TestTimers::remainingTime_data()
{
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<double>("seconds");  // for the first 10 bytes
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("shown");
    // Speed counts thousands of bytes per second.
    QTest::newRow("1000 s") << qint64(1000000) << 0.01 << 1.0 << "00:16:40";
    QTest::newRow("rounded down") << qint64(1999) << 0.01 << 1.0 << "00:00:01";
    QTest::newRow("an hour") << qint64(36000000) << 0.001 << 10.0 << "01:00:00";
    // 10 bytes in 10 s are 0.001, which the counter holds as 0; dashes stand in where there is no
    // speed to divide by.
    QTest::newRow("no speed yet") << qint64(1000) << 10.0 << 0.0 << "--:--:--";
}

void TestTimers::remainingTime()
{
    QFETCH(qint64, missing);
    QFETCH(double, seconds);
    QFETCH(double, speed);
    QFETCH(QString, shown);
    Main main(m_services->services());
    m_clock->now = 50;
    startDownload(main);
    m_clock->now = 50 + seconds;
    // The total counts the 10 bytes sent along, which leaves exactly "missing" to come.
    m_connection->deliver(header200(missing + 10) + QByteArray(10, 'r'));
    QCOMPARE(main.transfer().counters().Speed, speed);
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblRemaining->text(), shown);
}

void TestTimers::unknownSizeShowsReceivedAndCompletesAtClose()
{
    Main main(m_services->services());
    startDownload(main);
    // Without a Content-Length the total stays unknown, and only the close can mark the end.
    m_connection->deliver("HTTP/1.0 200 OK\r\n\r\n" + QByteArray(2048, 'u'));
    main.timers().tmrUpdateProgress_Timer();
    QCOMPARE(main.lblRecieve->text(), QStringLiteral("2.00 KB"));
    QCOMPARE(main.lblSize->text(), QStringLiteral("Unknown"));
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("--:--:--"));
    QVERIFY(main.lblStatus->isHidden());
    // The close gives the size.
    m_connection->closeByPeer();
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Completed"));
    QCOMPARE(main.lblSize->text(), QStringLiteral("2.00 KB"));
    QCOMPARE(main.transfer().counters().TotalSize, 2048);
}

void TestTimers::idleProgramSleeps()
{
    Main main(m_services->services());
    main.show();
    QVERIFY(!main.timers().tmrUpdateProgress.isActive());
    QVERIFY(!main.timers().tmrTimeLeft.isActive());
    startDownload(main);
    // Sending the request is not enough to wake the timers; the reply does that.
    QVERIFY(!main.timers().tmrUpdateProgress.isActive());
    m_connection->deliver(header200(1000) + QByteArray(10, 'i'));
    QVERIFY(main.timers().tmrUpdateProgress.isActive());
    QVERIFY(main.timers().tmrTimeLeft.isActive());
    // A tick with nothing new puts the fast timer back to sleep; the clock runs on.
    main.timers().tmrUpdateProgress_Timer();
    // The first tick still has the 10 bytes to show, so it takes a second one to find nothing new.
    main.timers().tmrUpdateProgress_Timer();
    QVERIFY(!main.timers().tmrUpdateProgress.isActive());
    QVERIFY(main.timers().tmrTimeLeft.isActive());
}

QTEST_MAIN(TestTimers)
#include "tst_timers.moc"

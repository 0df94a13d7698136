#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "app/Main.h"
#include "platform/gui/Messages.h"
#include "progress/PictureBox.h"
#include "progress/SizeTexts.h"

// The ticks are called directly on counters set by the test.
class TestTimers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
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
};

void TestTimers::noTotalChangesNothing()
{
    Main main;
    main.transfer().Counters.ReceivedPos = 1;
    main.lblSize->setText(QStringLiteral("old"));
    main.timers().tmrUpdateProgress_Timer();
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSize->text(), QStringLiteral("old"));
    QVERIFY(main.lblRecieve->text().isEmpty());
    QVERIFY(main.lblElapsed->text().isEmpty());
    QCOMPARE(main.transfer().Target.ElapsedSeconds, 0);
}

void TestTimers::percentRounds_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("996 of 1000") << qint64(996) << qint64(1000) << 100;
    QTest::newRow("4 of 1000") << qint64(4) << qint64(1000) << 0;
    QTest::newRow("5 of 1000") << qint64(5) << qint64(1000) << 1;
    QTest::newRow("half") << qint64(500) << qint64(1000) << 50;
    QTest::newRow("none yet") << qint64(0) << qint64(1000) << 0;
    QTest::newRow("past 4 GiB") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 50;
}

void TestTimers::percentRounds()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    Main main;
    TransferCounters &c = main.transfer().Counters;
    c.ReceivedPos = stored + 1;
    c.TotalSize = total;
    c.SizeKnown = true;
    main.timers().tmrUpdateProgress_Timer();
    QCOMPARE(c.Percent, percent);
    QCOMPARE(main.lblRecieve->text(), PROBas::FormatSize(stored));
    QCOMPARE(main.lblSize->text(), PROBas::FormatSize(total));
}

void TestTimers::oneByteMissingStillRuns()
{
    Main main;
    TransferCounters &c = main.transfer().Counters;
    c.TotalSize = 1000;
    c.ReceivedPos = 1000;
    c.SizeKnown = true;
    c.Speed = 0.5;
    main.timers().tmrUpdateProgress_Timer();
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("00:00:00"));
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0.5"));
    QCOMPARE(main.lblElapsed->text(), QStringLiteral("00:00:01"));
    QVERIFY(main.Command1->isEnabled());
    QVERIFY(!main.cmdRun->isEnabled());
    QVERIFY(main.lblStatus->isHidden());
    QCOMPARE(c.TotalSize, 1000);
}

void TestTimers::allStoredCompletes()
{
    Main main;
    main.show();
    TransferCounters &c = main.transfer().Counters;
    main.transfer().Target.ElapsedSeconds = 7;
    c.TotalSize = 1000;
    c.ReceivedPos = 1001;
    c.SizeKnown = true;
    c.Speed = 12.34;
    c.HeaderText = "HTTP/1.0 200 OK";
    main.Command1->setEnabled(false);
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0"));
    QCOMPARE(main.lblElapsed->text(), QStringLiteral("00:00:07"));
    QVERIFY(main.Picture1->isHidden());
    QVERIFY(main.lblStatus->isVisible());
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Completed"));
    QVERIFY(main.cmdRun->isEnabled());
    QVERIFY(main.Command1->isEnabled());
    QCOMPARE(c.TotalSize, 0);
    QCOMPARE(c.ReceivedPos, 0);
    QVERIFY(c.HeaderText.isEmpty());
    QCOMPARE(main.transfer().socket().State(), 0);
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
    Main main;
    TransferCounters &c = main.transfer().Counters;
    c.TotalSize = 1000;
    c.ReceivedPos = 1;
    c.SizeKnown = true;
    for (int i = 0; i < ticks; ++i)
        main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblElapsed->text(), shown);
}

void TestTimers::remainingTime_data()
{
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("shown");
    // Speed counts thousands of bytes per second.
    QTest::newRow("1000 s") << qint64(1000000) << 1.0 << "00:16:40";
    QTest::newRow("rounded down") << qint64(1999) << 1.0 << "00:00:01";
    QTest::newRow("an hour") << qint64(36000000) << 10.0 << "01:00:00";
    QTest::newRow("no speed yet") << qint64(1000) << 0.0 << "--:--:--";
}

void TestTimers::remainingTime()
{
    QFETCH(qint64, missing);
    QFETCH(double, speed);
    QFETCH(QString, shown);
    Main main;
    TransferCounters &c = main.transfer().Counters;
    c.TotalSize = missing + 10;
    c.ReceivedPos = 11;
    c.SizeKnown = true;
    c.Speed = speed;
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblRemaining->text(), shown);
}

void TestTimers::unknownSizeShowsReceivedAndCompletesAtClose()
{
    Main main;
    TransferCounters &c = main.transfer().Counters;
    c.HeaderText = "HTTP/1.0 200 OK";
    c.ReceivedPos = 2049;
    main.timers().tmrUpdateProgress_Timer();
    QCOMPARE(main.lblRecieve->text(), QStringLiteral("2.00 KB"));
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("--:--:--"));
    QVERIFY(main.lblStatus->isHidden());
    // The close gives the size.
    c.TotalSize = 2048;
    c.SizeKnown = true;
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Completed"));
}

void TestTimers::idleProgramSleeps()
{
    Main main;
    main.show();
    QVERIFY(!main.timers().tmrUpdateProgress.isActive());
    QVERIFY(!main.timers().tmrTimeLeft.isActive());
    TransferCounters &c = main.transfer().Counters;
    c.TotalSize = 1000;
    c.ReceivedPos = 11;
    c.SizeKnown = true;
    main.timers().wake();
    QVERIFY(main.timers().tmrUpdateProgress.isActive());
    QVERIFY(main.timers().tmrTimeLeft.isActive());
    // A tick with nothing new puts the fast timer back to sleep; the clock runs on.
    main.timers().tmrUpdateProgress_Timer();
    main.timers().tmrUpdateProgress_Timer();
    QVERIFY(!main.timers().tmrUpdateProgress.isActive());
    QVERIFY(main.timers().tmrTimeLeft.isActive());
}

QTEST_MAIN(TestTimers)
#include "tst_timers.moc"

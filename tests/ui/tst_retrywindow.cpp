// The window while a download heals itself: what it says while it waits, what Pause and Stop do
// then, and a speed that tells the truth when nothing arrives. On a connection, a clock and a
// disk the test drives by hand.

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/Main.h"
#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"
#include "progress/PictureBox.h"
#include "progress/WaitingText.h"

namespace {

// Typed in full: a bare name would be taken in the folder the save dialog shows.
const QString Path = QDir::current().absoluteFilePath(QStringLiteral("f.bin"));
// Ten digits a hundred times make the 1000 bytes that Header announces; the tests cut this one
// array into the pieces they deliver.
const QByteArray Body = QByteArray("0123456789").repeated(100);
// The tag "v1" comes back in the If-Range of the continuing request, which whileWaiting() looks
// for.
const QByteArray Header = "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 1000\r\n\r\n";
// Milliseconds of real time, for labels that are polled; the waits of the download itself run on
// the manual clock.
constexpr int Timeout = 5000;

}

class TestRetryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init();
    void cleanup();
    void speedFallsToZero();
    void whileWaiting_data();
    void whileWaiting();
    void busyBeforeAnyAnswer_data();
    void busyBeforeAnyAnswer();
    void waitingText_data();
    void waitingText();

private:
    // Download and OK in the save dialog; the server's first answer breaks off after 400 bytes.
    void startAndCut(Main &main);

    // Holds plain pointers to the four fakes below; the fixture owns those and deletes them
    // itself.
    std::unique_ptr<TestServices> m_services;
    MemoryFiles *m_files = nullptr;
    ManualClock *m_clock = nullptr;
    FakeConnection *m_connection = nullptr;
    NetworkReachability *m_reachability = nullptr;
};

void TestRetryWindow::init()
{
    m_services = std::make_unique<TestServices>();
    m_files = new MemoryFiles;
    m_clock = new ManualClock;
    // In seconds, like advance(); nextDue() is a point on this same scale, not a length of time.
    m_clock->now = 100;
    m_connection = new FakeConnection;
    m_services->files = m_files;
    m_services->clock = m_clock;
    m_services->connection = m_connection;
    m_reachability = new NetworkReachability;
    m_services->reachability = m_reachability;
}

void TestRetryWindow::cleanup()
{
    // The services go first, while the objects they point to still exist.
    m_services.reset();
    delete m_connection;
    delete m_clock;
    delete m_files;
    delete m_reachability;
}

// A failed check in here leaves only this helper, so the caller has to ask
// QTest::currentTestFailed() before it goes on.
void TestRetryWindow::startAndCut(Main &main)
{
    main.Text1->setText(QStringLiteral("http://h/") + Path);
    main.Command1_Click();
    QVERIFY(main.saveDialog());
    // Replaces whatever name the dialog offers, so that the part is stored under Path, the key the
    // tests look up in m_files.
    main.saveDialog()->FilePath->setText(Path);
    main.saveDialog()->Command1_Click();
    m_connection->deliver(Header + Body.left(400));
    // The header promised 1000 bytes, so a close after 400 is a break and not the end of the file:
    // the transfer goes to Waiting.
    m_connection->closeByPeer();
    QCOMPARE(main.transfer().state(), Transfer::State::Waiting);
}

// The figure is the rate of the last three seconds: it falls to 0 when nothing arrives, and
// then no time remaining is made up from it.
void TestRetryWindow::speedFallsToZero()
{
    Main main(m_services->services());
    main.Text1->setText(QStringLiteral("http://h/") + Path);
    main.Command1_Click();
    main.saveDialog()->FilePath->setText(Path);
    main.saveDialog()->Command1_Click();
    m_connection->deliver(Header + Body.left(500));
    m_clock->advance(1);
    // The timer's handler is called by hand after each step of the clock, so the labels are
    // refreshed at exactly that moment. Here 500 bytes in the first second give 0.5 kB/s, and the
    // 500 still missing take one more second.
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0.5 kB/s"));
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("00:00:01"));
    m_clock->advance(1.9);
    main.timers().tmrTimeLeft_Timer();
    // 2.9 seconds after the bytes came they still lie within the three seconds, so the figure may
    // be low but not zero.
    QVERIFY2(main.lblSpeed->text() != QStringLiteral("0 kB/s"), qPrintable(main.lblSpeed->text()));
    m_clock->advance(0.1);
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0 kB/s"));
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("--:--:--"));
    // Three silent seconds empty the speed figure but do not count as a lost connection.
    QCOMPARE(main.transfer().state(), Transfer::State::Receiving);
    // Bytes again: a figure again.
    m_connection->deliver(Body.mid(500, 300));
    // The 300 new bytes are spread over the full three seconds, not over the one just passed: 100
    // bytes a second, shown as 0.1 kB/s.
    m_clock->advance(1);
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0.1 kB/s"));
}

void TestRetryWindow::whileWaiting_data()
{
    // whileWaiting() picks its branch by searching this value: any value containing "part" takes
    // the missing-file branch, and one that also starts with "pause" the variant with the user's
    // clicks. Values that match no branch, "nothing" and "busy", wait the countdown out.
    QTest::addColumn<QString>("then");
    QTest::newRow("nothing: the next attempt comes") << "nothing";
    QTest::newRow("pause") << "pause";
    QTest::newRow("stop") << "stop";
    QTest::newRow("busy server") << "busy";
    QTest::newRow("offline") << "offline";
    // The part taken away meanwhile: the next attempt ends the download, and nothing opens.
    QTest::newRow("part removed") << "part removed";
    QTest::newRow("part moved") << "part moved";
    // The user's own Continue meets it: the user is told, and the download stays paused.
    QTest::newRow("pause, part removed, continue") << "pause, part removed";
}

void TestRetryWindow::whileWaiting()
{
    QFETCH(QString, then);
    Main main(m_services->services());
    main.show();
    startAndCut(main);
    if (QTest::currentTestFailed())
        return;

    // Said in words in place of the bar; nothing opened, nothing asked.
    static const QRegularExpression waiting(QStringLiteral("^Connection lost: trying again in [12] s \\(attempt 2\\)$"));
    QVERIFY2(waiting.match(main.lblStatus->text()).hasMatch(), qPrintable(main.lblStatus->text()));
    QVERIFY(main.lblStatus->isVisible());
    QVERIFY(!main.Picture1->isVisible());
    QVERIFY(m_services->messages.log.isEmpty());
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(main.lblStatus);
    QVERIFY(status);
    QCOMPARE(status->text(QAccessible::Name), main.lblStatus->text());
    QVERIFY2(status->text(QAccessible::Description).contains(QStringLiteral("closed")),
             qPrintable(status->text(QAccessible::Description)));
    QCOMPARE(m_files->files.value(Path), Body.left(400));
    const int connects = m_connection->connects;

    if (then.contains(QLatin1String("part"))) {
        const QString moved = Path + QStringLiteral(".moved");
        const QByteArray part = m_files->files.take(Path);
        if (then == QLatin1String("part moved"))
            m_files->files.insert(moved, part);
        if (then.startsWith(QLatin1String("pause"))) {
            QTest::mouseClick(main.Command2, Qt::LeftButton);
            QTest::mouseClick(main.Command2, Qt::LeftButton);
            QCOMPARE(main.transfer().state(), Transfer::State::Paused);
            QCOMPARE(m_services->messages.log.size(), 1);
            QCOMPARE(m_services->messages.log.first().title, QStringLiteral("Cannot Continue"));
            QVERIFY2(m_services->messages.log.first().text.contains(Path), qPrintable(m_services->messages.log.first().text));
            QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Paused"));
        } else {
            m_clock->advance(m_clock->nextDue() - m_clock->now);
            QCOMPARE(main.transfer().state(), Transfer::State::Failed);
            QVERIFY(m_services->messages.log.isEmpty());
            QVERIFY(main.lblStatus->isVisible());
            QVERIFY(!main.Picture1->isVisible());
            QCOMPARE(main.lblStatus->text(), QStringLiteral("The file was removed or moved, so the download cannot continue."));
            QCOMPARE(status->text(QAccessible::Name), main.lblStatus->text());
            QCOMPARE(status->text(QAccessible::Description),
                     QStringLiteral("The partly downloaded file \"%1\" was removed or moved, so the download "
                                    "cannot continue.").arg(Path));
            QVERIFY(main.Command1->isEnabled());
        }
        m_clock->advance(120);
        QCOMPARE(m_connection->connects, connects);
        QVERIFY(!m_files->files.contains(Path));
        if (then == QLatin1String("part moved"))
            QCOMPARE(m_files->files.value(moved), Body.left(400));
        QVERIFY(m_services->messages.questions.isEmpty());
        return;
    }
    if (then == QLatin1String("pause")) {
        QTest::mouseClick(main.Command2, Qt::LeftButton);
        QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Paused"));
        m_clock->advance(120);
        QCOMPARE(m_connection->connects, connects);
        // Continue asks at once.
        QTest::mouseClick(main.Command2, Qt::LeftButton);
        QCOMPARE(m_connection->connects, connects + 1);
    } else if (then == QLatin1String("offline")) {
        // The desktop says the network is down: no attempt until it is back, then one at once.
        m_reachability->setOnline(false);
        QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(),
                                  QStringLiteral("Offline: trying again when the network is back (attempt 2)"), Timeout);
        m_clock->advance(120);
        QCOMPARE(m_connection->connects, connects);
        m_reachability->setOnline(true);
        QCOMPARE(m_connection->connects, connects + 1);
    } else if (then == QLatin1String("stop")) {
        QTest::mouseClick(main.Command3, Qt::LeftButton);
        QCOMPARE(main.transfer().state(), Transfer::State::Idle);
        QCOMPARE(m_services->messages.log.size(), 1);
        QCOMPARE(m_services->messages.log.first().text, QStringLiteral("Transfer Aborted!"));
        QVERIFY(main.Picture1->isVisible());
        m_clock->advance(120);
        QCOMPARE(m_connection->connects, connects);
        return;
    } else {
        // The countdown follows the clock.
        m_clock->advance(m_clock->nextDue() - m_clock->now - 0.5);
        QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Connection lost: trying again in 1 s (attempt 2)"),
                                  Timeout);
        m_clock->advance(0.5);
        QCOMPARE(m_connection->connects, connects + 1);
    }
    QVERIFY(m_connection->sent.last().contains("\r\nRange: bytes=400-\r\nIf-Range: \"v1\"\r\n"));
    // Until the header arrives, the status line says what the attempt is doing, also to a screen
    // reader; the user's own Continue shows the bar at once.
    if (then == QLatin1String("pause")) {
        QVERIFY(main.Picture1->isVisible());
        QVERIFY(!main.lblStatus->isVisible());
    } else {
        QCOMPARE(main.lblStatus->text(), QStringLiteral("Connecting to h\u2026 (attempt 2)"));
        QVERIFY(main.lblStatus->isVisible());
        QVERIFY(!main.Picture1->isVisible());
        QCOMPARE(status->text(QAccessible::Name), main.lblStatus->text());
    }
    if (then == QLatin1String("busy")) {
        m_connection->deliver("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 30\r\nContent-Length: 0\r\n\r\n");
        QCOMPARE(main.lblStatus->text(), QStringLiteral("Server busy (503): trying again in 30 s (attempt 3)"));
        m_clock->advance(30);
        QCOMPARE(m_connection->connects, connects + 2);
        QCOMPARE(main.lblStatus->text(), QStringLiteral("Connecting to h\u2026 (attempt 3)"));
    }
    m_connection->deliver("HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n"
                          "Content-Length: 600");
    // Half a header is no answer yet.
    QVERIFY(main.lblStatus->text().startsWith(QLatin1String("Connecting")) || then == QLatin1String("pause"));
    m_connection->deliver("\r\n\r\n");
    QVERIFY(main.Picture1->isVisible());
    QVERIFY(!main.lblStatus->isVisible());
    m_connection->deliver(Body.mid(400));
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Completed"));
    QCOMPARE(m_files->files.value(Path), Body);
    QVERIFY(m_services->messages.log.isEmpty());
}

void TestRetryWindow::busyBeforeAnyAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("said");  // empty: the download fails at once
    QTest::newRow("503 with Retry-After")
        << QByteArray("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 30\r\nContent-Length: 0\r\n\r\n")
        << QStringLiteral("Server busy (503): trying again in 30 s (attempt 2)");
    QTest::newRow("429 with Retry-After")
        << QByteArray("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 30\r\nContent-Length: 0\r\n\r\n")
        << QStringLiteral("Server busy (429): trying again in 30 s (attempt 2)");
    QTest::newRow("503 without Retry-After")
        << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n") << QString();
}

// The first request of a download answered by a busy server that says when to come back: the
// wait is said as after a header, and the next attempt asks for the file as the first did.
void TestRetryWindow::busyBeforeAnyAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, said);
    Main main(m_services->services());
    main.show();
    main.Text1->setText(QStringLiteral("http://h/") + Path);
    main.Command1_Click();
    QVERIFY(main.saveDialog());
    main.saveDialog()->FilePath->setText(Path);
    main.saveDialog()->Command1_Click();
    m_connection->deliver(answer);
    if (said.isEmpty()) {
        QCOMPARE(main.transfer().state(), Transfer::State::Failed);
        QCOMPARE(m_services->messages.log.size(), 1);
        QCOMPARE(m_services->messages.log.first().text,
                 QStringLiteral("The server answered: HTTP/1.1 503 Service Unavailable"));
        return;
    }
    QCOMPARE(main.transfer().state(), Transfer::State::Waiting);
    QCOMPARE(main.lblStatus->text(), said);
    QVERIFY(main.lblStatus->isVisible());
    QVERIFY(m_services->messages.log.isEmpty());
    QVERIFY(!m_files->files.contains(Path));
    m_clock->advance(30);
    QCOMPARE(m_connection->connects, 2);
    QVERIFY(!m_connection->sent.last().contains("Range:"));
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Connecting to h\u2026 (attempt 2)"));
    m_connection->deliver(Header + Body);
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Completed"));
    QCOMPARE(m_files->files.value(Path), Body);
    QVERIFY(m_services->messages.log.isEmpty());
}

// Each reason's number, the wait and the attempt land in their own places, and a wait is
// rounded up, never told shorter than it is.
void TestRetryWindow::waitingText_data()
{
    using Reason = RetryPolicy::Reason;
    // The enum travels through the table as an int and is cast back in waitingText().
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("wait");
    QTest::addColumn<QString>("text");

    QTest::newRow("silent, seconds") << int(Reason::Stalled) << 0 << 7.2
                                     << "No data for 30 s: trying again in 8 s (attempt 4)";
    QTest::newRow("busy, now") << int(Reason::ServerBusy) << 503 << 0.0 << "Server busy (503): trying again now (attempt 4)";
    // 125 seconds are a little over two minutes, so they are told as 3; exactly 120 in the next
    // row stay 2.
    QTest::newRow("server error, minutes") << int(Reason::ServerTrouble) << 502 << 125.0
                                           << "Server error (502): trying again in 3 min (attempt 4)";
    QTest::newRow("not found, minutes") << int(Reason::Unresolved) << 0 << 120.0
                                        << "Server not found: trying again in 2 min (attempt 4)";
    // One second short of two minutes is still told in seconds, so the change to minutes lies
    // above 119.
    QTest::newRow("interrupted, seconds") << int(Reason::Final) << 0 << 119.0
                                          << "Download interrupted: trying again in 119 s (attempt 4)";
}

void TestRetryWindow::waitingText()
{
    QFETCH(int, reason);
    QFETCH(int, status);
    QFETCH(double, wait);
    QFETCH(QString, text);
    // The last field is the moment the attempt is due, not the wait: with 7.2 it is 1007.2, and
    // the 1000 passed below as the present time leaves 7.2 to be rounded up to 8.
    const Transfer::Retry retry{4, RetryPolicy::Reason(reason), status, QString(), 1000 + wait};
    QCOMPARE(WaitingText(retry, 1000), text);
}

QTEST_MAIN(TestRetryWindow)
#include "tst_retrywindow.moc"

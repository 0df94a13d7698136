/*
 * Drives the main window through downloads and compares what arrives on the session bus:
 * notifications at a fake daemon and progress updates at a listener. In most tests the reply is
 * fed by hand into a fake connection, so the transfer's state can be checked right after each
 * step; the last test downloads from a scripted server instead. Bus traffic arrives later than the
 * state changes. Tests that count messages therefore send a marker of their own last and wait for
 * it before they look.
 */
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/AppIdentity.h"
#include "app/DesktopNotifier.h"
#include "app/LauncherProgress.h"
#include "app/Main.h"
#include "common/FakeConnection.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "support_desktopbus.h"
#include "support_mainwindow.h"

// What the desktop hears of the main window's transfer. Runs under a private session bus of
// its own (the test command starts it) with a fake notification daemon.
class TestDesktopReport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notifiesOnlyWhileTheUserIsAway_data();
    void notifiesOnlyWhileTheUserIsAway();
    void waitingIsNoFailure();
    void openOpensTheFileAsRunDoes_data();
    void openOpensTheFileAsRunDoes();
    void launcherEntryFollowsTheTransfer_data();
    void launcherEntryFollowsTheTransfer();
    void launcherProgressDuringADownload();

private:
    // Starts as a user does; the fake connection stands at once.
    void startDownload(Main &main, const QString &url, const QString &path);
    // Makes the main window the active one, or another program's window.
    void setUserAway(Main &main, bool away);
    // Every Notify sent from the program so far, once a last one from the same connection is in.
    QList<FakeNotifications::Call> notificationsSent();

    // These are rebuilt for each test row by init(). The window under test is a local of the test
    // function, so it is gone before cleanup() takes them down.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<FakeConnection> m_connection;
    std::unique_ptr<FakeNotifications> m_daemon;
    std::unique_ptr<LauncherListener> m_launcher;
    std::unique_ptr<QWidget> m_elsewhere;
};

namespace {

// At 1000 bytes, ten bytes are one percent: the first 400 make 40 %.
const QByteArray Body = TestFiles::pattern(1000);

// The length is given apart from any body, so a test can announce 1000 bytes and deliver only 400.
QByteArray header(qint64 length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(length) + "\r\n\r\n";
}

}

void TestDesktopReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_services = std::make_unique<TestServices>();
    m_connection = std::make_unique<FakeConnection>();
    // A bare pointer: m_connection keeps the ownership and has to outlive m_services.
    m_services->connection = m_connection.get();
    m_daemon = std::make_unique<FakeNotifications>();
    QVERIFY2(m_daemon->start(), "no private session bus, or the name is taken");
    // Listening begins before a test creates its window, so the first update is recorded too.
    m_launcher = std::make_unique<LauncherListener>();
    QVERIFY(m_launcher->start());
}

void TestDesktopReport::cleanup()
{
    // m_services goes before m_connection, whose address it holds. The fields' own order would
    // destroy them the other way round. After an init() that failed half way some pointers are
    // still null, and reset() does nothing on those.
    m_elsewhere.reset();
    m_launcher.reset();
    m_daemon.reset();
    m_services.reset();
    m_connection.reset();
    m_dir.reset();
}

// A failed check in this helper marks the test as failed but returns only from the helper; the
// caller goes on. The same holds for setUserAway().
void TestDesktopReport::startDownload(Main &main, const QString &url, const QString &path)
{
    MainWindowDriver::startDownload(main, url, path);
    QCOMPARE(main.transfer().state(), Transfer::State::Connecting);
}

void TestDesktopReport::setUserAway(Main &main, bool away)
{
    if (!away) {
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        return;
    }
    // A second window of this same process stands for the other program: activating it takes the
    // active state from the main window, which the last check confirms. On a repeated call the new
    // window is made before the old one is destroyed.
    m_elsewhere = std::make_unique<QWidget>();
    m_elsewhere->setWindowTitle(QStringLiteral("another program"));
    m_elsewhere->show();
    m_elsewhere->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_elsewhere.get()));
    QVERIFY(!main.isActiveWindow());
}

// For one call per test: the marker stays in m_daemon->calls, so a second call could find the old
// one at once and would count it among the program's own.
QList<FakeNotifications::Call> TestDesktopReport::notificationsSent()
{
    // With no reason given, the body is the name alone, which is what the wait looks for. Messages
    // of one connection arrive in the order sent, so once the marker is in, all earlier ones are.
    DesktopNotifier().notifyFailed(QStringLiteral("end mark"), QString());
    const auto marked = [this] {
        return !m_daemon->calls.isEmpty() && m_daemon->calls.constLast().body == QLatin1String("end mark");
    };
    if (!QTest::qWaitFor(marked, 20000))
        return {};
    // Leaves out the marker itself.
    return m_daemon->calls.mid(0, m_daemon->calls.size() - 1);
}

void TestDesktopReport::notifiesOnlyWhileTheUserIsAway_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("away");
    QTest::newRow("completed, user away") << "completed" << true;
    QTest::newRow("completed, window active") << "completed" << false;
    QTest::newRow("failed, user away") << "failed" << true;
    QTest::newRow("failed, window active") << "failed" << false;
    // The wait's own attempt found the part gone: a failure behind the user's back as well.
    QTest::newRow("part gone while waiting, user away") << "part gone" << true;
    // "end" picks the way the transfer ends, "away" which window is active at that moment. Each
    // ending comes with both, as the same event must notify in one case and stay silent in the
    // other.
    QTest::newRow("part gone while waiting, window active") << "part gone" << false;
}

// A download that waits to try again has not failed: no notification, and the launcher's entry
// keeps where it stands.
void TestDesktopReport::waitingIsNoFailure()
{
    Main main(m_services->services());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    startDownload(main, QStringLiteral("http://files.example/dl/report.bin"), m_dir->filePath(QStringLiteral("report.bin")));
    setUserAway(main, true);
    // The peer closes after 400 of the 1000 announced bytes, which leaves the transfer waiting
    // with a part on disk.
    m_connection->deliver(header(Body.size()) + Body.left(400));
    m_connection->closeByPeer();
    QCOMPARE(main.transfer().state(), Transfer::State::Waiting);
    QVERIFY(notificationsSent().isEmpty());
    LauncherProgress().show(7, 7);
    // Two updates are the 40 % one and the marker. One that hid the progress while waiting would
    // make three.
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher->updates.size(), 2, 20000);
    QCOMPARE(m_launcher->updates.first().properties.value(QStringLiteral("progress")).toDouble(), 0.4);
    QVERIFY(m_launcher->updates.first().properties.value(QStringLiteral("progress-visible")).toBool());
}

void TestDesktopReport::notifiesOnlyWhileTheUserIsAway()
{
    QFETCH(QString, end);
    QFETCH(bool, away);
    const bool completes = end == QLatin1String("completed");
    Main main(m_services->services());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QString path = m_dir->filePath(QStringLiteral("report.bin"));
    startDownload(main, QStringLiteral("http://files.example/dl/report.bin"), path);
    setUserAway(main, away);

    // All endings start from the same 400 bytes; only what follows differs.
    m_connection->deliver(header(Body.size()) + Body.left(400));
    if (completes) {
        m_connection->deliver(Body.mid(400));
    } else if (end == QLatin1String("part gone")) {
        m_connection->closeByPeer();
        QCOMPARE(main.transfer().state(), Transfer::State::Waiting);
        // The close brought the window to the front; the user goes on elsewhere.
        setUserAway(main, away);
        // With the part deleted, the attempt that ends the wait has nothing to resume and turns
        // Waiting into Failed. Nothing in the test triggers that attempt, hence the long timeout.
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(main.transfer().state() != Transfer::State::Waiting, 20000);
    } else {
        // An error reported by the connection fails the transfer directly, unlike closeByPeer(),
        // which leads to Waiting.
        emit m_connection->Error(QStringLiteral("Connection reset by peer"));
    }
    QCOMPARE(main.transfer().state(), completes ? Transfer::State::Completed : Transfer::State::Failed);

    const QList<FakeNotifications::Call> calls = notificationsSent();
    if (!away) {
        QVERIFY(calls.isEmpty());
        return;
    }
    // Exactly one: a second notification for the same ending would be as wrong as none.
    QCOMPARE(calls.size(), 1);
    const FakeNotifications::Call &call = calls.constFirst();
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), AppIdentity::desktopId());
    if (completes) {
        QCOMPARE(call.summary, QStringLiteral("Download Completed"));
        QCOMPARE(call.body, QStringLiteral("report.bin"));
        // Actions travel as pairs of key and label: "open" is what comes back when the button
        // labelled "Open" is pressed.
        QCOMPARE(call.actions, (QStringList{QStringLiteral("open"), QStringLiteral("Open")}));
    } else {
        QCOMPARE(call.summary, QStringLiteral("Download Failed"));
        QCOMPARE(call.body, end == QLatin1String("part gone")
                                ? QStringLiteral("report.bin: %1 cannot be resumed: it no longer exists.").arg(path)
                                : QStringLiteral("report.bin: Connection reset by peer"));
        // A failed download leaves nothing to open, so no button is offered.
        QVERIFY(call.actions.isEmpty());
    }
}

void TestDesktopReport::openOpensTheFileAsRunDoes_data()
{
    QTest::addColumn<bool>("opens");  // whether the desktop has a program for the file
    QTest::addColumn<bool>("failedSince");  // another download of the window failed before Open
    QTest::newRow("a program opens it") << true << false;
    QTest::newRow("no program opens it") << false << false;
    // Run is disabled then, and Open follows it: the file named is not the window's to open.
    QTest::newRow("a download failed since") << true << true;
}

void TestDesktopReport::openOpensTheFileAsRunDoes()
{
    QFETCH(bool, opens);
    QFETCH(bool, failedSince);
    // Set on the fake desktop before the window exists, so it applies to Open and to Run alike.
    m_services->desktop.opens = opens;
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("open me.bin"));
    startDownload(main, QStringLiteral("http://files.example/open%20me.bin"), path);
    setUserAway(main, true);
    m_connection->deliver(header(Body.size()) + Body);
    QCOMPARE(main.transfer().state(), Transfer::State::Completed);
    // The notification has to be in before Open can be pressed: its id is part of the signal sent
    // back.
    QTRY_COMPARE_WITH_TIMEOUT(m_daemon->calls.size(), 1, 20000);
    if (failedSince) {
        // The user is back at the window, so the second download's failure sends no notification
        // and the count below stays at one.
        setUserAway(main, false);
        startDownload(main, QStringLiteral("http://files.example/gone.bin"), m_dir->filePath(QStringLiteral("gone.bin")));
        m_connection->deliver("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        QCOMPARE(main.transfer().state(), Transfer::State::Failed);
        QVERIFY(!main.cmdRun->isEnabled());
        // Pressed on the first download's notification, whose file is complete, while the window
        // has moved on to the failed one.
        m_daemon->emitActionInvoked(m_daemon->calls.at(0).id, QStringLiteral("open"));
        // Only the first download's notification: the Open that is refused sends no message of its
        // own either.
        QCOMPARE(notificationsSent().size(), 1);
        QVERIFY(m_services->desktop.opened.isEmpty());
        return;
    }

    m_daemon->emitActionInvoked(m_daemon->calls.at(0).id, QStringLiteral("open"));
    QTRY_COMPARE_WITH_TIMEOUT(m_services->desktop.opened.size(), 1, 20000);
    // The path holds a space, so this also shows that the file's name reaches the desktop as a
    // proper file URL.
    QCOMPARE(m_services->desktop.opened.at(0), QUrl::fromLocalFile(path));
    // The user is at the notification, not at the window: where nothing opens, a notification
    // says so in Run's words.
    const QList<FakeNotifications::Call> calls = notificationsSent();
    if (opens) {
        QCOMPARE(calls.size(), 1);
    } else {
        // The completion and the message that nothing opens the file.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(1).summary, QStringLiteral("Cannot Open File"));
        // Notification bodies may hold markup, so the text arrives escaped: the quotes around the
        // path come as &quot;.
        QCOMPARE(calls.at(1).body, ("\"" + path + "\" cannot be opened: no program is set up to open it.").toHtmlEscaped());
        QVERIFY(calls.at(1).actions.isEmpty());
    }
    // Open from the notification shows no message box, not even when nothing opens the file.
    QVERIFY(m_services->messages.log.isEmpty());
    // Run opens the same, and says the same in its message.
    QTest::mouseClick(main.cmdRun, Qt::LeftButton);
    // The second entry is Run's, the first was Open's: both hand the desktop the same URL.
    QCOMPARE(m_services->desktop.opened.at(1), m_services->desktop.opened.at(0));
    if (!opens) {
        QCOMPARE(m_services->messages.log.size(), 1);
        QCOMPARE(m_services->messages.log.at(0).title, calls.at(1).summary);
        // The message box has the plain text, the notification the escaped one, so the box's text
        // is escaped before the two are compared.
        QCOMPARE(m_services->messages.log.at(0).text.toHtmlEscaped(), calls.at(1).body);
    }
}

// Each row lists every update the ending may cause, in order. "completes" sends 40, then 100, then
// one that hides the progress; "fails" goes from 40 straight to hiding it.
void TestDesktopReport::launcherEntryFollowsTheTransfer_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QList<int>>("expected");  // percents sent; -1 for "no progress shown"
    QTest::newRow("completes") << "complete" << QList<int>{40, 100, -1};
    QTest::newRow("fails") << "fail" << QList<int>{40, -1};
    QTest::newRow("stopped") << "stop" << QList<int>{40, -1};
    // A paused download is still under way: its entry keeps where it stands.
    QTest::newRow("paused") << "pause" << QList<int>{40};
}

void TestDesktopReport::launcherEntryFollowsTheTransfer()
{
    QFETCH(QString, ending);
    QFETCH(QList<int>, expected);
    Main main(m_services->services());
    main.show();
    startDownload(main, QStringLiteral("http://files.example/entry.bin"), m_dir->filePath(QStringLiteral("entry.bin")));
    // 400 of 1000 bytes give the 40 that each row begins with.
    m_connection->deliver(header(Body.size()) + Body.left(400));
    m_connection->deliver(Body.mid(400, 5));  // still 40 %: nothing sent
    if (ending == QLatin1String("complete"))
        m_connection->deliver(Body.mid(405));
    else if (ending == QLatin1String("fail"))
        emit m_connection->Error(QStringLiteral("Connection reset by peer"));
    else if (ending == QLatin1String("stop"))
        QTest::mouseClick(main.Command3, Qt::LeftButton);
    else
        QTest::mouseClick(main.Command2, Qt::LeftButton);

    // A last update from another entry marks the end: signals arrive in the order sent.
    LauncherProgress().show(7, 7);
    // One more than expected, for the marker: with "completes" that is four. An update too many
    // shows as a wrong count.
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher->updates.size(), expected.size() + 1, 20000);
    // Stops before the marker, which is not the window's.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const LauncherListener::Update &update = m_launcher->updates.at(i);
        QCOMPARE(update.appUri, AppIdentity::applicationUri());
        // An expected -1 stands for an update with the progress hidden, whose value is then not
        // compared. An expected 40 must arrive visible and as 0.4.
        QCOMPARE(update.properties.value(QStringLiteral("progress-visible")).toBool(), expected.at(i) >= 0);
        if (expected.at(i) >= 0)
            QCOMPARE(update.properties.value(QStringLiteral("progress")).toDouble(), expected.at(i) / 100.0);
    }
}

void TestDesktopReport::launcherProgressDuringADownload()
{
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = TestFiles::pattern(200000, 3);
    const QByteArray all = ScriptedServer::response200(body);
    // The length of the reply's header, so the cuts below can be given in bytes of the body.
    const qsizetype start = all.size() - body.size();
    // The cuts lie right after the header and after 30000, 90000 and 150000 of the 200000 body
    // bytes, that is at 15, 45 and 75 percent. The network may still join or split the pieces, so
    // the checks name no exact percents.
    server.setReply(ScriptedServer::cut(all, {start, start + 30000, start + 90000, start + 150000}, 10));
    // Replaces the fake connection from init() with the real sockets. It has to happen before
    // services() is called for the window.
    m_services->connection = &m_services->winsock;
    Main main(m_services->services());
    main.show();
    startDownload(main, server.url(QStringLiteral("/scripted.bin")), m_dir->filePath(QStringLiteral("scripted.bin")));
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Completed, 20000);

    // However the pieces arrive: rising whole percents up to 100, then no progress shown.
    QTRY_VERIFY_WITH_TIMEOUT(!m_launcher->updates.isEmpty()
                                 && !m_launcher->updates.constLast().properties.value("progress-visible").toBool(),
                             20000);
    const QList<LauncherListener::Update> updates = m_launcher->updates;
    // The least there can be: one update at 100 % and the one that hides the progress.
    QVERIFY2(updates.size() >= 2, qPrintable(QString::number(updates.size())));
    double last = -1;
    // Leaves out the last update, the hiding one the wait above has already checked.
    for (qsizetype i = 0; i + 1 < updates.size(); ++i) {
        QCOMPARE(updates.at(i).appUri, AppIdentity::applicationUri());
        QVERIFY(updates.at(i).properties.value(QStringLiteral("progress-visible")).toBool());
        const double progress = updates.at(i).properties.value(QStringLiteral("progress")).toDouble();
        // Strictly rising, so a percent sent twice fails as well. Starting from -1 lets a first
        // update of 0 pass.
        QVERIFY2(progress > last && progress <= 1.0, qPrintable(QString::number(progress)));
        last = progress;
    }
    // The last visible update has to be the full 100 %, not merely a high value before the
    // progress is hidden.
    QCOMPARE(last, 1.0);
}

QTEST_MAIN(TestDesktopReport)
#include "tst_desktopreport.moc"

/*
 * Checks what DesktopNotifier sends over the session bus and how it reacts to what comes back.
 * FakeNotifications plays the notification daemon in the same process and on the same thread, so a
 * call reaches it only while the event loop runs, which is why the tests wait for its list of
 * calls to fill. Signals go the other way through the daemon's emit functions, and a spy on
 * openRequested shows which of them the notifier acted on.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "app/AppIdentity.h"
#include "app/DesktopNotifier.h"
#include "support_desktopbus.h"

// Runs under a private session bus of its own (the test command starts it).
class TestDesktopNotifier : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notificationSays_data();
    void notificationSays();
    void openActsOnOwnNotificationsOnly();
    void slowDaemonDoesNotHoldUpTheCaller();

private:
    // Created by init() and deleted by cleanup() around each row, so the calls of one row are
    // never counted in the next and the bus name is free again.
    FakeNotifications *m_daemon = nullptr;
};

void TestDesktopNotifier::init()
{
    m_daemon = new FakeNotifications;
    QVERIFY2(m_daemon->start(), "no private session bus, or the name is taken");
}

void TestDesktopNotifier::cleanup()
{
    delete m_daemon;
    m_daemon = nullptr;
}

void TestDesktopNotifier::notificationSays_data()
{
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("actions");

    // Actions travel as one flat list of pairs, key before label: "open" comes back in the signal,
    // "Open" is what the user reads.
    const QStringList open{QStringLiteral("open"), QStringLiteral("Open")};
    QTest::newRow("completed") << true << "disk.iso" << QString() << "Download Completed" << "disk.iso"
                               << "transfer.complete" << open;
    QTest::newRow("failed") << false << "disk.iso" << "Connection refused" << "Download Failed"
                            << "disk.iso: Connection refused" << "transfer.error" << QStringList();
    // A server chooses the name; the daemon must not read it as markup.
    QTest::newRow("name is text") << true << "<b>a&b</b>.zip" << QString() << "Download Completed"
                                  << "&lt;b&gt;a&amp;b&lt;/b&gt;.zip" << "transfer.complete" << open;
}

void TestDesktopNotifier::notificationSays()
{
    QFETCH(bool, completed);
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    DesktopNotifier notifier;
    if (completed)
        notifier.notifyCompleted(fileName, QStringLiteral("/tmp/") + fileName);
    else
        notifier.notifyFailed(fileName, reason);

    // The notify call has only been sent at this point; the wait runs the event loop so that the
    // daemon can receive it.
    QTRY_COMPARE_WITH_TIMEOUT(m_daemon->calls.size(), 1, 20000);
    const FakeNotifications::Call &call = m_daemon->calls.constFirst();
    QCOMPARE(call.appName, QStringLiteral("Fetchmere"));
    QTEST(call.summary, "summary");
    QTEST(call.body, "body");
    QTEST(call.actions, "actions");
    QTEST(call.hints.value(QStringLiteral("category")).toString(), "category");
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), AppIdentity::desktopId());
    // Zero asks for a new notification instead of replacing one already shown.
    QCOMPARE(call.replacesId, 0u);
}

void TestDesktopNotifier::openActsOnOwnNotificationsOnly()
{
    DesktopNotifier notifier;
    QSignalSpy opened(&notifier, &DesktopNotifier::openRequested);
    notifier.notifyCompleted(QStringLiteral("one.iso"), QStringLiteral("/tmp/one.iso"));
    notifier.notifyFailed(QStringLiteral("two.iso"), QStringLiteral("Refused"));
    notifier.notifyCompleted(QStringLiteral("three.iso"), QStringLiteral("/tmp/three.iso"));
    QTRY_COMPARE_WITH_TIMEOUT(m_daemon->calls.size(), 3, 20000);
    // The daemon chooses the ids, and the signals below must carry them. Calls arrive in the order
    // they were made, so index 0 is one.iso.
    const uint one = m_daemon->calls.at(0).id;
    const uint two = m_daemon->calls.at(1).id;
    const uint three = m_daemon->calls.at(2).id;

    // Signals arrive in the order sent: once the last one is seen, the ones before were handled.
    m_daemon->emitActionInvoked(three + 100, QStringLiteral("open"));  // another program's
    m_daemon->emitActionInvoked(two, QStringLiteral("open"));  // a failure offers no Open
    // The notification is ours, but the key is not the one its action was given, so nothing may
    // open.
    m_daemon->emitActionInvoked(one, QStringLiteral("default"));
    m_daemon->emitNotificationClosed(three + 100);  // another program's: ours stay
    // Makes the notifier forget three.iso, which the next signal puts to the test.
    m_daemon->emitNotificationClosed(three);
    m_daemon->emitActionInvoked(three, QStringLiteral("open"));  // closed already
    // The only signal that may open a file. Coming last, it also shows the ones before it were
    // ignored: had the closed three.iso been acted on, its path would be the first recorded.
    m_daemon->emitActionInvoked(one, QStringLiteral("open"));
    QVERIFY(opened.wait(20000));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("/tmp/one.iso"));
}

void TestDesktopNotifier::slowDaemonDoesNotHoldUpTheCaller()
{
    // The daemon still records calls while held but keeps its answer back until release().
    m_daemon->hold();
    DesktopNotifier notifier;
    QSignalSpy opened(&notifier, &DesktopNotifier::openRequested);
    QElapsedTimer clock;
    clock.start();
    notifier.notifyCompleted(QStringLiteral("slow.iso"), QStringLiteral("/tmp/slow.iso"));
    // A call that waited for the answer would wait for its 25-second timeout: the daemon
    // answers on this thread only.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // No event has been processed since the call went out, so the daemon cannot have seen it:
    // notifyCompleted() returned without any answer.
    QVERIFY(m_daemon->calls.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(m_daemon->calls.size(), 1, 20000);
    // The answer carries the id that the notifier needs to recognise its own notification. It must
    // leave before the signal below, as the bus keeps their order.
    m_daemon->release();
    // The late answer still makes the notification ours.
    m_daemon->emitActionInvoked(m_daemon->calls.at(0).id, QStringLiteral("open"));
    QVERIFY(opened.wait(20000));
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("/tmp/slow.iso"));
}

QTEST_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"

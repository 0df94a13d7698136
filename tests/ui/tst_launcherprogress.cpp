/*
 * Replays lists of byte counts on a LauncherProgress and compares the updates that a
 * LauncherListener receives over the session bus with the whole percents each row expects. The
 * listener has to be started before the first step, or early updates would be missed. After the
 * steps a second LauncherProgress sends a marker, and the checks begin once it has arrived.
 */
#include <QDBusConnection>
#include <QTest>

#include "app/AppIdentity.h"
#include "app/LauncherProgress.h"
#include "support_desktopbus.h"

// Runs under a private session bus of its own (the test command starts it).
class TestLauncherProgress : public QObject
{
    Q_OBJECT
private slots:
    void updatesFollowWholePercents_data();
    void updatesFollowWholePercents();
};

namespace {
// Stands in the bytes place of a step; a byte count is never negative, so it can't clash with one,
// and the total beside it is ignored.
constexpr qint64 Hide = -1;
using Steps = QList<std::pair<qint64, qint64>>;
}

void TestLauncherProgress::updatesFollowWholePercents_data()
{
    // Each step is bytes and total, or Hide; each expected update is a percent, or -1 for hidden.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QList<int>>("expected");

    // 5 of 1000 is 0.5 percent and 19 is 1.9; rounded down they repeat the last percent, so they
    // send nothing. 999 stays at 99, which keeps 100 for the full size.
    QTest::newRow("whole percents only")
        << Steps{{0, 1000}, {5, 1000}, {10, 1000}, {19, 1000}, {20, 1000}, {999, 1000}, {1000, 1000}, {Hide, 0}}
        << QList<int>{0, 1, 2, 99, 100, -1};
    QTest::newRow("large file") << Steps{{0, qint64(1) << 40}, {(qint64(1) << 40) / 2, qint64(1) << 40}, {Hide, 0}}
                                << QList<int>{0, 50, -1};
    // Without a positive total there is no percent, and the closing hide sends nothing because
    // nothing was shown.
    QTest::newRow("unknown size shows nothing") << Steps{{100, 0}, {200, -1}, {Hide, 0}} << QList<int>{};
    QTest::newRow("hidden once") << Steps{{Hide, 0}, {300, 600}, {Hide, 0}, {Hide, 0}} << QList<int>{50, -1};
    QTest::newRow("next transfer starts afresh") << Steps{{300, 600}, {Hide, 0}, {300, 600}} << QList<int>{50, -1, 50};
}

void TestLauncherProgress::updatesFollowWholePercents()
{
    QFETCH(Steps, steps);
    QFETCH(QList<int>, expected);
    LauncherListener listener;
    QVERIFY(listener.start());

    LauncherProgress launcher;
    for (const auto &[bytes, total] : steps) {
        if (bytes == Hide)
            launcher.hide();
        else
            launcher.show(bytes, total);
    }
    // A last update from another entry marks the end: signals arrive in the order sent.
    LauncherProgress().show(7, 7);
    // The one extra is the marker. It makes rows that expect no updates wait for a real arrival
    // instead of passing at once.
    QTRY_COMPARE_WITH_TIMEOUT(listener.updates.size(), expected.size() + 1, 20000);
    listener.updates.removeLast();

    const QString sessionName = QDBusConnection::sessionBus().baseService();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const LauncherListener::Update &update = listener.updates.at(i);
        QCOMPARE(update.appUri, AppIdentity::applicationUri());
        QCOMPARE(update.sender, sessionName);
        const bool visible = expected.at(i) >= 0;
        QCOMPARE(update.properties.value(QStringLiteral("progress-visible")).toBool(), visible);
        // The bus carries a fraction, so 50 percent is compared as 0.5.
        if (visible)
            QCOMPARE(update.properties.value(QStringLiteral("progress")).toDouble(), expected.at(i) / 100.0);
    }
}

QTEST_MAIN(TestLauncherProgress)
#include "tst_launcherprogress.moc"

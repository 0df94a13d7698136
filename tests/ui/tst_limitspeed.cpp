// File > Limit Speed as a user gives it: the dialog, the limit it sets at once and keeps for the
// next windows, and the status line that says it.

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "app/Main.h"
#include "app/SpeedLimitSetting.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmLimitSpeed.h"
#include "ui/support_mainwindow.h"

// Drives real Main windows through the limit dialog and checks that each answer reaches the
// transfer as bytes per second, the status label as text and, where it can be written, the
// settings file. The tests share one temporary folder and one settings path, and init() clears
// that file before every test function and data row, so no limit leaks from one to the next.
// answer() is the common path: it triggers the menu action, fills in the dialog, presses OK and
// waits until the dialog is gone.
class TestLimitSpeed : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void menuCommandHasAMnemonicOfItsOwn_data();
    void menuCommandHasAMnemonicOfItsOwn();
    void dialogSetsShowsAndKeepsTheLimit_data();
    void dialogSetsShowsAndKeepsTheLimit();
    void limitReachesTheRunningDownload();
    void settingsThatCannotBeKeptAreSaid();

private:
    // Answers the open Limit Speed dialog: no limit (value < 0) or the value in the unit.
    void answer(Main &main, double value, int unit);
    QTemporaryDir m_dir;
    QString m_store;
};

void TestLimitSpeed::init()
{
    QVERIFY(m_dir.isValid());
    m_store = m_dir.filePath(QStringLiteral("registry.ini"));
    // On the first run there is no file to remove, so the result is not checked.
    QFile::remove(m_store);
}

void TestLimitSpeed::menuCommandHasAMnemonicOfItsOwn_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("German") << "de";
    QTest::newRow("French") << "fr";
}

void TestLimitSpeed::menuCommandHasAMnemonicOfItsOwn()
{
    QFETCH(QString, language);
    QTranslator translator;
    if (language != QLatin1String("en")) {
        QVERIFY(translator.load(QLocale(language), QStringLiteral("fetchmere"), QStringLiteral("_"), QStringLiteral(":/i18n")));
        // Installed before Main is built, since the menu texts are read as the constructor left
        // them.
        QCoreApplication::installTranslator(&translator);
    }
    TestServices test;
    test.settings = SettingsStore({m_store}, {});
    Main main(test.services());
    // For the English row nothing was installed, and this call then does nothing.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(main.mnuFile->actions().contains(main.limitspeed));
    QVERIFY(main.limitspeed->text().endsWith(QStringLiteral("…")));
    // Gives the letter after the first single ampersand in lower case, so "&S" and "&s" count as
    // the same key. A text without one gives an empty string, which cannot clash because the
    // command's own letter is checked to be non-empty.
    const auto mnemonic = [](const QString &text) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("&([^&])")).match(text);
        return m.hasMatch() ? m.captured(1).toLower() : QString();
    };
    const QString own = mnemonic(main.limitspeed->text());
    QVERIFY2(!own.isEmpty(), qPrintable(main.limitspeed->text()));
    for (const QAction *action : main.mnuFile->actions()) {
        if (action != main.limitspeed && !action->isSeparator())
            QVERIFY2(mnemonic(action->text()) != own, qPrintable(action->text()));
    }
}

void TestLimitSpeed::answer(Main &main, double value, int unit)
{
    main.limitspeed->trigger();
    frmLimitSpeed *dialog = main.limitSpeedDialog();
    QVERIFY(dialog);
    // The dialog must open without blocking trigger(), or the lines that answer it would not be
    // reached.
    QTRY_VERIFY(dialog->isVisible());
    if (value < 0) {
        dialog->optNoLimit->setChecked(true);
    } else {
        dialog->optLimit->setChecked(true);
        QVERIFY(dialog->txtRate->isEnabled());
        // The unit goes first, so that nothing a change of unit does to the number can alter the
        // value under test.
        dialog->cboUnit->setCurrentIndex(unit);
        dialog->txtRate->setValue(value);
    }
    dialog->buttons->button(QDialogButtonBox::Ok)->click();
    // Waiting for the pointer to clear keeps a following answer() from picking up the dialog just
    // closed.
    QTRY_VERIFY(!main.limitSpeedDialog());
}

void TestLimitSpeed::dialogSetsShowsAndKeepsTheLimit_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("unit");  // 0 kB/s, 1 MB/s
    QTest::addColumn<qint64>("bytesPerSecond");
    QTest::addColumn<QString>("shown");
    QTest::newRow("500 kB/s") << 500.0 << 0 << qint64(500'000) << "Limited to 500 kB/s";
    // Units are decimal: 2.5 at index 1 is 2.5 × 1,000,000 = 2,500,000 bytes per second.
    QTest::newRow("2.5 MB/s") << 2.5 << 1 << qint64(2'500'000) << "Limited to 2.5 MB/s";
    // A limit below 1 kB/s must not be rounded to 0, which stands for no limit.
    QTest::newRow("a fraction of a kB/s") << 0.25 << 0 << qint64(250) << "Limited to 0.25 kB/s";
}

void TestLimitSpeed::dialogSetsShowsAndKeepsTheLimit()
{
    QFETCH(double, value);
    QFETCH(int, unit);
    QFETCH(qint64, bytesPerSecond);
    QFETCH(QString, shown);
    TestServices test;
    test.settings = SettingsStore({m_store}, {});
    {
        // The inner scope destroys the first window before the store is read, so the value found
        // there does not depend on a living window.
        Main main(test.services());
        main.show();
        QVERIFY(main.lblSpeedLimit->isHidden());
        answer(main, value, unit);
        QCOMPARE(main.transfer().speedLimit(), bytesPerSecond);
        QVERIFY(main.lblSpeedLimit->isVisible());
        QCOMPARE(main.lblSpeedLimit->text(), shown);
        // What a screen reader reads of the status line.
        QCOMPARE(main.lblSpeedLimit->accessibleName(), shown);
        QVERIFY(test.messages.log.isEmpty());
    }
    QCOMPARE(SpeedLimitSetting::read(test.settings), bytesPerSecond);
    // The next window starts with it, and its dialog shows it.
    Main next(test.services());
    next.show();
    QCOMPARE(next.transfer().speedLimit(), bytesPerSecond);
    QCOMPARE(next.lblSpeedLimit->text(), shown);
    next.limitspeed->trigger();
    // The dialog pointer is null until the dialog opens, so it is tested first on every retry.
    QTRY_VERIFY(next.limitSpeedDialog() && next.limitSpeedDialog()->isVisible());
    QVERIFY(next.limitSpeedDialog()->optLimit->isChecked());
    // The unit has to come back as chosen: 2.5 MB/s is shown as 2.5 at index 1, not as 2500 kB/s.
    QCOMPARE(next.limitSpeedDialog()->cboUnit->currentIndex(), unit);
    QCOMPARE(next.limitSpeedDialog()->txtRate->value(), value);
    next.limitSpeedDialog()->buttons->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY(!next.limitSpeedDialog());
    QCOMPARE(next.transfer().speedLimit(), bytesPerSecond);
    // No limit: the line goes, and so does the kept limit.
    answer(next, -1, 0);
    QCOMPARE(next.transfer().speedLimit(), qint64(0));
    QVERIFY(next.lblSpeedLimit->isHidden());
    QCOMPARE(SpeedLimitSetting::read(test.settings), qint64(0));
}

// A limit set while a download runs holds for it from then on; one from the command line keeps
// its exact figure when its dialog is left as it was.
void TestLimitSpeed::limitReachesTheRunningDownload()
{
    ScriptedServer server;
    // At 512,000 bytes per second these 4,194,304 bytes need about eight seconds, which leaves
    // time to answer two dialogs while the transfer is still receiving.
    const QByteArray body = TestFiles::pattern(4 * 1024 * 1024);
    server.setReply(ScriptedServer::cut(ScriptedServer::response200(body), {100, 200}, 200));
    QVERIFY(server.start());
    TestServices test;
    test.settings = SettingsStore({m_store}, {});
    Main main(test.services());
    main.show();
    // 500 × 1024 = 512,000, which the decimal units of the window show as 512 kB/s.
    main.limitSpeed(512'000);  // --limit-rate 500k
    QCOMPARE(main.lblSpeedLimit->text(), QStringLiteral("Limited to 512 kB/s"));
    MainWindowDriver::startDownload(main, server.url(QStringLiteral("/f")), m_dir.filePath(QStringLiteral("f")));
    QTRY_COMPARE(main.transfer().state(), Transfer::State::Receiving);
    main.limitspeed->trigger();
    QTRY_VERIFY(main.limitSpeedDialog() && main.limitSpeedDialog()->isVisible());
    QCOMPARE(main.limitSpeedDialog()->txtRate->value(), 512.0);
    // OK rather than Cancel, so the untouched figure is applied again and must come out as exactly
    // 512,000.
    main.limitSpeedDialog()->buttons->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!main.limitSpeedDialog());
    QCOMPARE(main.transfer().speedLimit(), qint64(512'000));
    answer(main, 1, 1);
    // Still receiving: the new limit neither ended nor paused the running download.
    QCOMPARE(main.transfer().state(), Transfer::State::Receiving);
    QCOMPARE(main.transfer().speedLimit(), qint64(1'000'000));
    QCOMPARE(main.lblSpeedLimit->text(), QStringLiteral("Limited to 1 MB/s"));
}

// A settings file that cannot be written leaves the limit in this window and says so.
void TestLimitSpeed::settingsThatCannotBeKeptAreSaid()
{
    TestServices test;
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    QVERIFY(TestFiles::writeFile(blocked, "a file where a folder should be"));
    // The parent of this path is a plain file, so registry.ini can be neither created nor written.
    test.settings = SettingsStore({blocked + QStringLiteral("/registry.ini")}, {});
    Main main(test.services());
    main.show();
    answer(main, 300, 0);
    QCOMPARE(main.transfer().speedLimit(), qint64(300'000));
    // Exactly one message is expected, and it may arrive after the dialog has closed.
    QTRY_COMPARE(test.messages.log.size(), 1);
    QVERIFY2(test.messages.log.first().text.contains(blocked), qPrintable(test.messages.log.first().text));
}

QTEST_MAIN(TestLimitSpeed)
#include "tst_limitspeed.moc"

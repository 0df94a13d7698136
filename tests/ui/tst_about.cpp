/*
 * Tests the About dialog against a settings store and a program starter that do their real work
 * but also record what they were asked. Each test builds a Sandbox, a temporary folder holding the
 * store's file and small shell programs, and passes its store and starter to the dialog together
 * with the shared message recorder. The results are read back from the recorders, from the file
 * that a started program writes, and from the dialog's widgets. The data-driven tests cover the
 * lookup of the program and the reading of single values; the others cover focus, keys and
 * lifetime.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs/frmAbout.h"
#include "platform/ProgramStarter.h"
#include "platform/SettingsStore.h"
#include "common/TestServices.h"
#include "platform/gui/Messages.h"

namespace {

const QString ProgramKey = QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)");
const QString FolderKey = QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools Location)");

// Remembers which keys were asked for.
class RecordingStore : public SettingsStore
{
public:
    using SettingsStore::SettingsStore;
    bool openKey(quint32 root, const QString &keyPath) override
    {
        // Noted before the lookup, so a key that does not exist is listed too. queryValue does the
        // same, and a test can tell that a key was consulted whichever call was used.
        keysRead += keyPath;
        return SettingsStore::openKey(root, keyPath);
    }
    std::optional<Value> queryValue(quint32 root, const QString &keyPath, const QString &name) override
    {
        keysRead += keyPath;
        return SettingsStore::queryValue(root, keyPath, name);
    }
    QStringList keysRead;
};

// Remembers every start and really starts, so that the test sees what the program got.
class RecordingStarter : public ProgramStarter
{
public:
    bool start(const QString &path) override
    {
        // Noted before the attempt, so a start that fails is recorded as well; the rows with a
        // missing file or an empty path depend on this.
        started += path;
        return ProgramStarter::start(path);
    }
    QStringList started;
};

// A sandbox with the store's file, a program that notes how many arguments it got, a folder
// with MSINFO32.EXE, one without, and one where that name is a folder.
struct Sandbox
{
    Sandbox(const QString &ini)
    {
        // The members are initialised before this body runs, so the store has been given the path
        // of registry.ini before the file is written here.
        QDir root(dir.path());
        root.mkpath(QStringLiteral("folder"));
        root.mkpath(QStringLiteral("empty"));
        // mkpath makes the last component a folder too, so this MSINFO32.EXE exists but is no
        // program.
        root.mkpath(QStringLiteral("trap/MSINFO32.EXE"));
        root.mkpath(QStringLiteral("bin"));
        writeProgram(path(QStringLiteral("sysinfo")));
        writeProgram(path(QStringLiteral("folder/MSINFO32.EXE")));
        QFile file(path(QStringLiteral("registry.ini")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the store");
        file.write(expand(ini).toUtf8());
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // The data rows are built before a sandbox and its random folder exist, so they write %DIR%
    // and have it replaced here.
    QString expand(QString text) const { return text.replace(QStringLiteral("%DIR%"), dir.path()); }

    void writeProgram(const QString &program) const
    {
        QFile file(program);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the program");
        // Started without arguments, the script writes "0" and a newline to the file that ran()
        // reads.
        file.write("#!/bin/sh\necho $# > '" + path(QStringLiteral("ran")).toUtf8() + "'\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QByteArray ran() const
    {
        QFile file(path(QStringLiteral("ran")));
        // Empty until the program has created the file, which lets the tests poll for the result.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay declared before store, whose initialiser calls path() and so needs the folder to
    // exist.
    QTemporaryDir dir;
    // No programs to find on PATH: the store answers from its file alone.
    RecordingStore store{{path(QStringLiteral("registry.ini"))}, {path(QStringLiteral("bin"))}};
    RecordingStarter starter;
};

QString section(const QString &key, const QString &values)
{
    // With "SOFTWARE\\Test" and "V=abc" this gives the header [HKEY_LOCAL_MACHINE\SOFTWARE\Test]
    // with V=abc on the next line.
    return QStringLiteral("[HKEY_LOCAL_MACHINE\\%1]\n%2\n").arg(key, values);
}

}

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void startSysInfo_data();
    void startSysInfo();
    void getKeyValue_data();
    void getKeyValue();
    void opensAtDesignedPlaceWithFocusOnSystemInfo();
    void enterRightAfterOpeningStartsTheProgram();
    void editsAreGoneAfterOk();

private:
    RecordedMessages m_boxes;
    QList<Messages::Message> &m_messages = m_boxes.log;
};

void TestAbout::init()
{
    // The recorder belongs to the test object and lives through all rows. Without clearing it, the
    // check for exactly one message would count those of earlier rows.
    m_messages.clear();
}

void TestAbout::startSysInfo_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("folderKeyRead");

    // A usable second location, added to most rows that have the first key. It shows whether the
    // dialog went on to the folder key or stopped at the first one.
    const QString folder = section(FolderKey, QStringLiteral("MSINFO=%DIR%/folder"));
    QTest::newRow("first names a program")
        << section(ProgramKey, QStringLiteral("PATH=%DIR%/sysinfo")) + folder
        << QStringList{QStringLiteral("%DIR%/sysinfo")} << false << false;
    QTest::newRow("first missing, second names a folder with MSINFO32.EXE")
        << section(ProgramKey, QStringLiteral("Other=%DIR%/sysinfo")) + folder
        << QStringList{QStringLiteral("%DIR%/folder/MSINFO32.EXE")} << false << true;
    QTest::newRow("folder without MSINFO32.EXE")
        << section(FolderKey, QStringLiteral("MSINFO=%DIR%/empty")) << QStringList() << true << true;
    QTest::newRow("MSINFO32.EXE is a folder")
        << section(FolderKey, QStringLiteral("MSINFO=%DIR%/trap")) << QStringList() << true << true;
    QTest::newRow("neither key") << QString() << QStringList() << true << true;
    // A PATH value that is present settles the search, even if it is useless: the missing file is
    // tried and reported, and the folder key is not read. In the row above where PATH itself is
    // absent, the search does go on.
    QTest::newRow("first names a missing file")
        << section(ProgramKey, QStringLiteral("PATH=%DIR%/missing")) + folder
        << QStringList{QStringLiteral("%DIR%/missing")} << true << false;
    // Reading a value of this type succeeds without filling in the text, as "another type" in
    // getKeyValue_data shows, so an empty path reaches the starter.
    QTest::newRow("first of another type starts an empty path")
        << section(ProgramKey, QStringLiteral("PATH=hex(2):41,00")) + folder
        << QStringList{QString()} << true << false;
    // Here the value exists but reading it fails for lack of data. That neither starts anything
    // nor falls back to the folder key.
    QTest::newRow("first holds no data")
        << section(ProgramKey, QStringLiteral("PATH=hex(1):")) + folder << QStringList() << true
        << false;
}

void TestAbout::startSysInfo()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, started);
    QFETCH(bool, message);
    QFETCH(bool, folderKeyRead);

    Sandbox sandbox(ini);
    frmAbout about(sandbox.store, sandbox.starter, m_boxes);
    about.StartSysInfo();

    // The expected paths carry the same %DIR% mark as the store text and need this sandbox's
    // folder.
    for (QString &path : started)
        path = sandbox.expand(path);
    QCOMPARE(sandbox.starter.started, started);
    QCOMPARE(sandbox.store.keysRead.contains(FolderKey), folderKeyRead);
    if (message) {
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
        QCOMPARE(m_messages[0].title, QApplication::applicationDisplayName());
        QCOMPARE(m_messages[0].icon, QMessageBox::NoIcon);
    } else {
        // A start returns before the script has written its file, hence the polling with a long
        // limit.
        QVERIFY(m_messages.isEmpty());
        // The program ran, and with no arguments.
        QTRY_COMPARE_WITH_TIMEOUT(sandbox.ran(), QByteArray("0\n"), 10000);
    }
}

void TestAbout::getKeyValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("keyVal");
    QTest::addColumn<bool>("noData");

    // One character short of the limit, leaving a byte for the closing zero: this text just fits,
    // and the row with one more "x" does not.
    const QString longest(frmAbout::MaxValueBytes - 1, QLatin1Char('x'));
    QTest::newRow("text") << "V=abc" << true << "abc" << false;
    QTest::newRow("text filling the limit with its zero") << "V=" + longest << true << longest << false;
    QTest::newRow("text one byte over the limit") << "V=" + longest + "x" << false << "" << false;
    // 0x105 is 261. With a zero highest byte six digits are expected, while the next row, whose
    // highest byte is 01, expects all eight.
    QTest::newRow("number 261") << "V=dword:00000105" << true << "&h000105" << false;
    QTest::newRow("number with a high byte") << "V=dword:01020304" << true << "&h01020304" << false;
    // The two bytes 41 and 42 have no zero after them, so nothing may be cut from the end.
    QTest::newRow("text stored without its zero") << "V=hex(1):41,42" << true << "AB" << false;
    // These last three rows differ in what happens to the caller's text: another type counts as
    // read and leaves it alone, no data fails and leaves it alone, and a missing value fails and
    // empties it.
    QTest::newRow("another type") << "V=hex(2):41,00" << true << "before" << false;
    QTest::newRow("no data") << "V=hex(1):" << false << "before" << true;
    QTest::newRow("missing value") << "W=abc" << false << "" << false;
}

void TestAbout::getKeyValue()
{
    QFETCH(QString, value);
    QFETCH(bool, read);
    QFETCH(QString, keyVal);
    QFETCH(bool, noData);

    Sandbox sandbox(section(QStringLiteral("SOFTWARE\\Test"), value));
    frmAbout about(sandbox.store, sandbox.starter, m_boxes);
    // A text no row stores, so that "left alone" can be told from "emptied".
    QString KeyVal = QStringLiteral("before");
    bool sawNoData = false;
    QCOMPARE(about.GetKeyValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Test"),
                               QStringLiteral("V"), KeyVal, &sawNoData),
             read);
    QCOMPARE(KeyVal, keyVal);
    QCOMPARE(sawNoData, noData);
}

void TestAbout::opensAtDesignedPlaceWithFocusOnSystemInfo()
{
    Sandbox sandbox({});
    // The QPointer turns null if the dialog deletes itself, so the delete at the end is harmless
    // in either case.
    QPointer<frmAbout> about = new frmAbout(sandbox.store, sandbox.starter, m_boxes);
    about->show();
    QVERIFY(QTest::qWaitForWindowActive(about));

    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->geometry(), QRect(156, 129, 382, 188));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(!(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The title fits beside the buttons.
    QVERIFY(about->lblTitle->geometry().right() < about->Command1->x());

    QCOMPARE(QApplication::focusWidget(), about->cmdSysInfo);
    // Three Tabs must lead through the button and the text box back to the start, which shows that
    // no other widget takes part in the cycle.
    QTest::keyClick(about->cmdSysInfo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about->Command1);
    QTest::keyClick(about->Command1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about->Text1);
    QTest::keyClick(about->Text1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about->cmdSysInfo);
    delete about;
}

void TestAbout::enterRightAfterOpeningStartsTheProgram()
{
    Sandbox sandbox(section(ProgramKey, QStringLiteral("PATH=%DIR%/sysinfo")));
    QPointer<frmAbout> about = new frmAbout(sandbox.store, sandbox.starter, m_boxes);
    about->show();
    QVERIFY(QTest::qWaitForWindowActive(about));

    // The key goes to whatever has the focus, not to a named button, so this also checks where the
    // focus is on opening.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(sandbox.starter.started, QStringList{sandbox.path(QStringLiteral("sysinfo"))});
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.ran(), QByteArray("0\n"), 10000);

    // Escape is no cancel key here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(about && about->isVisible());
    delete about;
}

void TestAbout::editsAreGoneAfterOk()
{
    Sandbox sandbox({});
    QPointer<frmAbout> about = new frmAbout(sandbox.store, sandbox.starter, m_boxes);
    about->show();
    QVERIFY(about->Text1->toPlainText().startsWith(QStringLiteral(
        "This is a simple demonstration of how to download binary files and display information "
        "pertaining to the download such as download speed, size, progress, estimated time left "
        "and etc. ")));
    QVERIFY(about->Text1->toPlainText().endsWith(QLatin1Char('\n')));

    about->Text1->setFocus();
    QTest::keyClicks(about->Text1, QStringLiteral("typed by the user"));
    QVERIFY(about->Text1->toPlainText().contains(QStringLiteral("typed by the user")));
    QTest::mouseClick(about->Command1, Qt::LeftButton);
    // The dialog may be deleted through the event loop after the click, so this waits for the
    // pointer to become null.
    QTRY_VERIFY(about.isNull());

    about = new frmAbout(sandbox.store, sandbox.starter, m_boxes);
    about->show();
    // A new dialog must show the built-in text again, without what was typed into the previous
    // one.
    QCOMPARE(about->Text1->toPlainText(), frmAbout::description());
    delete about;
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"

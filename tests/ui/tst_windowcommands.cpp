// The main window's commands as a user gives them in the middle of a download: what each one
// leaves running, what it ends, and what it says when it cannot do what was asked.

#include <QAccessible>
#include <QAction>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmExist.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Desktop.h"
#include "progress/PictureBox.h"
#include "ui/support_mainwindow.h"

using namespace TestFiles;
using MainWindowDriver::startDownload;

namespace {

// Milliseconds allowed for one wait, not for a whole test.
constexpr int Timeout = 10000;

// A reply whose body trickles, so that the test can act in the middle of it.
ScriptedServer::Reply slowReply(const QByteArray &body, int pieces = 60, int delayMs = 25)
{
    // The first cut, at i = 0, falls right behind the header, so the header travels alone and the
    // total size is known before any data. A body of 120000 bytes in 60 pieces gives 2000 bytes
    // each, spread over about a second and a half at 25 ms.
    const QByteArray all = ScriptedServer::response200(body);
    const qsizetype headerEnd = all.indexOf("\r\n\r\n") + 4;
    QList<qsizetype> cuts;
    // Multiplied before it is divided, so rounding does not add up and the pieces cover the body
    // evenly.
    for (int i = 0; i < pieces; ++i)
        cuts.append(headerEnd + qsizetype(body.size()) * i / pieces);
    return ScriptedServer::cut(all, cuts, delayMs);
}

// A file manager on the session bus that notes what it was asked to show, or refuses.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One list of URIs per call, refused calls included.
    QList<QStringList> shown;
    bool refuses = false;

public slots:
    // Exported on the bus by its name and argument types, so both must stay as the interface has
    // them; the second argument is there only for that. The call is noted before it is refused,
    // which lets the test see that the file manager was asked first.
    void ShowItems(const QStringList &uris, const QString &)
    {
        shown.append(uris);
        if (refuses)
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show it"));
    }
};

}

// Each test builds its own window on the row's services and works it through the buttons and
// actions a user has. Only the directory and the services are shared with init() and cleanup().
class TestWindowCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void downloadThenCancelKeepsTheTransfer_data();
    void downloadThenCancelKeepsTheTransfer();
    void stopWhilePausedEndsTheDownload_data();
    void stopWhilePausedEndsTheDownload();
    void runWithoutOpenerSaysSo_data();
    void runWithoutOpenerSaysSo();
    void completionSaysWhereTheFileIs_data();
    void completionSaysWhereTheFileIs();
    void urlTypedWithSpaces_data();
    void urlTypedWithSpaces();
    void desktopSaysWhenNoProgramOpens_data();
    void desktopSaysWhenNoProgramOpens();

private:
    QTemporaryDir *m_dir = nullptr;
    std::unique_ptr<TestServices> m_services;
};

void TestWindowCommands::init()
{
    m_dir = new QTemporaryDir;
    // When this fails, Qt Test does not go on to the test function, so no test runs without a
    // directory.
    QVERIFY(m_dir->isValid());
    m_services = std::make_unique<TestServices>();
}

void TestWindowCommands::cleanup()
{
    // The services go first, then the directory with whatever the downloads left in it.
    m_services.reset();
    delete m_dir;
}

void TestWindowCommands::downloadThenCancelKeepsTheTransfer_data()
{
    QTest::addColumn<bool>("paused");   // paused before Download is pressed
    // "cancel" and "close" leave the dialog directly; "prompt" first raises the question about an
    // existing file, cancels that, then cancels the dialog.
    QTest::addColumn<QString>("leave");  // how the user leaves the save dialog
    QTest::newRow("receiving, Cancel") << false << "cancel";
    QTest::newRow("receiving, close box") << false << "close";
    QTest::newRow("receiving, existing file, prompt's Cancel then Cancel") << false << "prompt";
    QTest::newRow("paused, Cancel") << true << "cancel";
}

void TestWindowCommands::downloadThenCancelKeepsTheTransfer()
{
    QFETCH(bool, paused);
    QFETCH(QString, leave);
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(120000, 21);
    // Only the first request gets the slow reply. When a paused download goes on it asks again,
    // and that second request is answered by the file responder.
    bool first = true;
    const auto file = ScriptedServer::fileResponder(body);
    server.setResponder([&](const QByteArray &request) {
        if (std::exchange(first, false))
            return slowReply(body);
        return file(request);
    });
    const QString other = m_dir->filePath(QStringLiteral("other.bin"));
    QVERIFY(writeFile(other, "keep me"));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("running.bin"));
    startDownload(main, server.url(QStringLiteral("/running.bin")), path);
    const Transfer &transfer = main.transfer();
    // Acting before this point would test a download that has not begun: the size must be known
    // and some of the 120000 bytes stored.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.counters().TotalSize > 0 && transfer.stored() > 2000, Timeout);
    if (paused) {
        QTest::mouseClick(main.Command2, Qt::LeftButton);
        QCOMPARE(transfer.state(), Transfer::State::Paused);
    }
    const Transfer::State before = transfer.state();
    const qint64 storedBefore = transfer.stored();
    // The first dialog has to be gone, or saveDialog() below could still give the old one.
    QTRY_VERIFY(!main.saveDialog());

    main.Text1->setText(server.url(QStringLiteral("/another.bin")));
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    // Turns null by itself when the dialog is destroyed, which is how the test later sees that it
    // has gone.
    QPointer<frmSave> save = main.saveDialog();
    QVERIFY(save);
    if (leave == QLatin1String("prompt")) {
        // This file exists, so accepting the dialog raises the prompt instead of starting a
        // download.
        save->FilePath->setText(other);
        QTest::mouseClick(save->Command1, Qt::LeftButton);
        QVERIFY(save->prompt());
        QTest::mouseClick(save->prompt()->findChild<CommandButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    }
    // Nothing was chosen yet: the running download is as it was.
    QCOMPARE(transfer.state(), before);
    // The path is checked along with the state, as a dialog that wrote its choice too early would
    // show here first.
    QCOMPARE(transfer.target().SavePath, path);
    if (leave == QLatin1String("close"))
        save->close();
    else
        QTest::mouseClick(save->Command2, Qt::LeftButton);
    QTRY_VERIFY(!save);

    // The same checks once more after the dialog has gone, since closing it could disturb the
    // transfer as well as opening it.
    QCOMPARE(transfer.state(), before);
    QCOMPARE(transfer.target().SavePath, path);
    QCOMPARE(readFile(other), QByteArray("keep me"));
    if (paused) {
        QVERIFY(main.lblStatus->isVisible());
        QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Paused"));
        // Only a paused transfer can be held to an exact count; a running one has stored more by
        // now.
        QCOMPARE(transfer.stored(), storedBefore);
        // The button that paused the download also continues it.
        QTest::mouseClick(main.Command2, Qt::LeftButton);
    }
    // Still receiving: the file grows, then is whole.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > storedBefore, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), Timeout);
    QCOMPARE(readFile(path), body);
    QVERIFY(m_services->messages.log.isEmpty());
    // A download that ran through needs one request, a paused one a second to go on. A request for
    // /another.bin would raise the count.
    QCOMPARE(server.requests.size(), paused ? 2 : 1);
}

// With the file gone, stopping has to end the same way: same message, same idle state.
void TestWindowCommands::stopWhilePausedEndsTheDownload_data()
{
    QTest::addColumn<bool>("fileGone");  // the file removed while paused
    QTest::newRow("paused") << false;
    QTest::newRow("paused, file removed meanwhile") << true;
}

void TestWindowCommands::stopWhilePausedEndsTheDownload()
{
    QFETCH(bool, fileGone);
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(100000, 22);
    server.setReply(slowReply(body));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("w.bin"));
    startDownload(main, server.url(QStringLiteral("/w.bin")), path);
    const Transfer &transfer = main.transfer();
    // A reference, so the later checks read the counters as they are after the stop.
    const TransferCounters &c = transfer.counters();
    QTRY_VERIFY_WITH_TIMEOUT(c.TotalSize > 0 && c.ReceivedPos > 1000, Timeout);
    QTest::mouseClick(main.Command2, Qt::LeftButton);
    QCOMPARE(transfer.state(), Transfer::State::Paused);
    if (fileGone)
        QVERIFY(QFile::remove(path));

    QTest::mouseClick(main.Command3, Qt::LeftButton);
    // Checked without waiting: the stop is complete when the click returns.
    QCOMPARE(m_services->messages.log.size(), 1);
    QCOMPARE(m_services->messages.log[0].text, QStringLiteral("Transfer Aborted!"));
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Aborted"));
    QCOMPARE(transfer.state(), Transfer::State::Idle);
    QCOMPARE(c.TotalSize, 0);
    QCOMPARE(c.ReceivedPos, 0);
    QVERIFY(!main.lblStatus->isVisible());
    QVERIFY(main.Picture1->isVisible());
    QVERIFY(main.Command1->isEnabled());
    // Continue has nothing left to continue.
    QTest::mouseClick(main.Command2, Qt::LeftButton);
    QCOMPARE(transfer.state(), Transfer::State::Idle);
    // Pressing Command2 after the stop must not have asked the server again.
    QCOMPARE(server.requests.size(), 1);
    if (fileGone) {
        // Stopping must not bring back a file the user removed.
        QVERIFY(!QFile::exists(path));
    } else {
        // How much was kept depends on timing, so only this is fixed: it is not empty and it is an
        // unbroken beginning of the body.
        const QByteArray kept = readFile(path);
        QVERIFY(!kept.isEmpty());
        QCOMPARE(kept, body.left(kept.size()));
    }
}

void TestWindowCommands::runWithoutOpenerSaysSo_data()
{
    QTest::addColumn<bool>("opens");  // a program is set up for the file
    QTest::newRow("no program") << false;
    QTest::newRow("a program") << true;
}

void TestWindowCommands::runWithoutOpenerSaysSo()
{
    QFETCH(bool, opens);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole(ScriptedServer::response200("run me")));
    m_services->desktop.opens = opens;
    Main main(m_services->services());
    main.show();
    // The space in the name differs from the address on purpose: what is opened must be the saved
    // path, not something built from the URL.
    const QString path = m_dir->filePath(QStringLiteral("report 2024.odt"));
    startDownload(main, server.url(QStringLiteral("/report.odt")), path);
    QTRY_VERIFY_WITH_TIMEOUT(main.cmdRun->isEnabled(), Timeout);
    QTest::mouseClick(main.cmdRun, Qt::LeftButton);
    // The desktop is asked in both rows; only its answer differs.
    QCOMPARE(m_services->desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    if (opens) {
        QVERIFY(m_services->messages.log.isEmpty());
        return;
    }
    QCOMPARE(m_services->messages.log.size(), 1);
    const Messages::Message &message = m_services->messages.log[0];
    QVERIFY2(message.text.contains(path), qPrintable(message.text));
    QVERIFY2(message.text.contains(QStringLiteral("no program is set up to open it")), qPrintable(message.text));
    QCOMPARE(message.icon, QMessageBox::Warning);
    // The file stays, and Run stays there to try again.
    QVERIFY(main.cmdRun->isEnabled());
    QCOMPARE(readFile(path), QByteArray("run me"));
}

void TestWindowCommands::completionSaysWhereTheFileIs_data()
{
    // With none, the name is not registered on the bus and the call finds nobody to answer.
    QTest::addColumn<QString>("fileManager");  // on the bus: "shows", "refuses", or none
    QTest::addColumn<bool>("folderOpens");     // the desktop has a program for folders
    QTest::newRow("file manager shows the file") << "shows" << true;
    QTest::newRow("file manager refuses: the folder opens") << "refuses" << true;
    QTest::newRow("no file manager: the folder opens") << "" << true;
    QTest::newRow("no file manager, nothing opens folders") << "" << false;
}

// Follows one download through the line under the window and the folder command: first the file
// manager is asked to show the file, and if that fails the desktop opens the folder. At the end a
// second download checks that both are reset.
void TestWindowCommands::completionSaysWhereTheFileIs()
{
    QFETCH(QString, fileManager);
    QFETCH(bool, folderOpens);
    FakeFileManager fake;
    fake.refuses = fileManager == QLatin1String("refuses");
    // A named connection of its own, so the fake is reached over the bus as a separate program
    // would be.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    // Declared after the fake and so run before it is destroyed. Without it the service name could
    // stay taken and answer in a later row that expects no file manager.
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("file-manager")); });
    if (!fileManager.isEmpty()) {
        QVERIFY2(bus.isConnected(), "the tests run on a session bus of their own");
        // The object comes before the name, so whoever finds the service also finds something to
        // call.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    m_services->desktop.opens = folderOpens;

    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole(ScriptedServer::response200("placed")));
    Main main(m_services->services());
    main.show();
    // Taken before anything is saved, to compare with the height once the line has text.
    const int client = main.centralWidget()->height();
    QVERIFY(!main.opencontainingfolder->isEnabled());
    // Nothing saved yet: the line says nothing, to a screen reader either.
    QVERIFY(main.lblSavedTo->text().isEmpty());
    QVERIFY(main.lblSavedTo->accessibleName().isEmpty());
    QVERIFY(QAccessible::queryAccessibleInterface(main.lblSavedTo)->text(QAccessible::Name).isEmpty());
    QVERIFY(m_dir->path().size() < 200);
    // Long enough that the full path should not fit the line, so the shortening is put to work.
    const QString folder = m_dir->filePath(QStringLiteral("a folder with a rather long name, to be shortened"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/placed file.txt");
    startDownload(main, server.url(QStringLiteral("/placed.txt")), path);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), Timeout);

    // The whole path for a screen reader and in the tip; the line itself fits the window.
    const QString said = QStringLiteral("Saved to ") + path;
    QVERIFY(main.lblSavedTo->isVisible());
    QCOMPARE(main.lblSavedTo->accessibleName(), said);
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(main.lblSavedTo);
    QVERIFY(heard);
    QCOMPARE(heard->text(QAccessible::Name), said);
    QCOMPARE(main.lblSavedTo->toolTip(), said);
    // Measured in the label's own font, as the shortened text is what has to fit. The beginning
    // and the end of the text must survive, so it is the middle that gives way.
    QVERIFY(main.lblSavedTo->fontMetrics().horizontalAdvance(main.lblSavedTo->text()) <= main.width());
    QVERIFY(main.lblSavedTo->text().startsWith(QStringLiteral("Saved to ")));
    QVERIFY(main.lblSavedTo->text().endsWith(QStringLiteral("file.txt")));
    // The described controls keep their places: the line is below them.
    QCOMPARE(main.centralWidget()->height(), client);
    // Both positions are in the window's coordinates.
    QVERIFY(main.lblSavedTo->mapTo(&main, QPoint()).y() >= main.centralWidget()->geometry().bottom());
    QVERIFY(main.opencontainingfolder->isEnabled());
    QCOMPARE(main.opencontainingfolder->text(), QStringLiteral("Open &Containing Folder"));

    main.opencontainingfolder->trigger();
    const QUrl folderUrl = QUrl::fromLocalFile(folder);
    if (fileManager == QLatin1String("shows")) {
        // The call is answered from this thread's event loop, which runs only while the test
        // waits.
        QTRY_COMPARE_WITH_TIMEOUT(fake.shown.size(), 1, Timeout);
        // The URI is encoded in full: the space in "placed file.txt" arrives as %20.
        QCOMPARE(fake.shown[0], QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        // The answer handled, nothing else was opened.
        QTRY_VERIFY_WITH_TIMEOUT(main.findChildren<QDBusPendingCallWatcher *>().isEmpty(), Timeout);
        QVERIFY(m_services->desktop.opened.isEmpty());
    } else {
        // The fallback opens the folder, not the file.
        QTRY_COMPARE_WITH_TIMEOUT(m_services->desktop.opened, QList<QUrl>{folderUrl}, Timeout);
        // In the refusing row the one call shows that the file manager was tried before the folder
        // was opened.
        QCOMPARE(fake.shown.size(), fileManager.isEmpty() ? 0 : 1);
    }
    if (folderOpens) {
        QVERIFY(m_services->messages.log.isEmpty());
    } else {
        // Only when both ways fail is the user told, and then once, with the folder named.
        QCOMPARE(m_services->messages.log.size(), 1);
        QVERIFY2(m_services->messages.log[0].text.contains(folder), qPrintable(m_services->messages.log[0].text));
    }

    // The next download starts: its file is not there yet.
    startDownload(main, server.url(QStringLiteral("/next.txt")), m_dir->filePath(QStringLiteral("next.txt")));
    // Read straight after the start, before the new file can be complete; the old path must not
    // stand beside a new download.
    QVERIFY(!main.opencontainingfolder->isEnabled());
    QVERIFY(main.lblSavedTo->text().isEmpty());
    QVERIFY(main.lblSavedTo->accessibleName().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(main.lblSavedTo->accessibleName(),
                              QStringLiteral("Saved to ") + m_dir->filePath(QStringLiteral("next.txt")), Timeout);
}

// Spaces are encoded for the request, while a tab or a line break has the whole address refused.
void TestWindowCommands::urlTypedWithSpaces_data()
{
    QTest::addColumn<QString>("path");     // typed after the server's address
    QTest::addColumn<QByteArray>("asked");  // the request line's target after the address; empty: refused
    QTest::newRow("spaces") << "/my report 2024.pdf" << QByteArray("/my%20report%202024.pdf");
    // The query is treated like the path, and its "?" and "=" stay as they are.
    QTest::newRow("a space in the query") << "/find?q=a b" << QByteArray("/find?q=a%20b");
    QTest::newRow("a tab") << "/a\tb.pdf" << QByteArray();
    QTest::newRow("a line break") << "/a b\r\nX-Evil: 1" << QByteArray();
}

void TestWindowCommands::urlTypedWithSpaces()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, asked);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole(ScriptedServer::response200("spaced")));
    Main main(m_services->services());
    main.show();
    const QString typed = server.url(path);
    main.Text1->setText(typed);
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    // A refused address ends here: one message and no save dialog, so there is no download to
    // follow.
    if (asked.isEmpty()) {
        QCOMPARE(m_services->messages.log.size(), 1);
        QVERIFY(!main.saveDialog());
        return;
    }
    QVERIFY(main.saveDialog());
    const QString file = m_dir->filePath(QStringLiteral("spaced.pdf"));
    main.saveDialog()->FilePath->setText(file);
    QTest::mouseClick(main.saveDialog()->Command1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), Timeout);
    QCOMPARE(server.requests.size(), 1);
    // The request line alone, so a match further down in the header cannot pass for it.
    const QByteArray line = server.requests[0].left(server.requests[0].indexOf("\r\n"));
    // The " HTTP/1." behind the target fixes its end: nothing may follow the encoded text.
    QVERIFY2(line.startsWith("GET ") && line.contains(asked + " HTTP/1."), line.constData());
    // The encoding is for the server only; the box still shows the spaces.
    QCOMPARE(main.Text1->text(), typed);
    QCOMPARE(readFile(file), QByteArray("spaced"));
}

// The codes are returned by a small script that takes the place of xdg-open.
void TestWindowCommands::desktopSaysWhenNoProgramOpens_data()
{
    QTest::addColumn<int>("exitCode");  // of the xdg-open on the path; -1: none there
    QTest::newRow("xdg-open finds no method") << 3;
    QTest::newRow("the opener it chose fails") << 4;
    QTest::newRow("no xdg-open") << -1;
}

void TestWindowCommands::desktopSaysWhenNoProgramOpens()
{
    QFETCH(int, exitCode);
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString argumentsFile = m_dir->filePath(QStringLiteral("arguments"));
    if (exitCode >= 0) {
        const QString script = bin + QStringLiteral("/xdg-open");
        // Writes each argument followed by a bar, so a path split in two would show as two
        // entries. printf and echo are built into the shell, so the script needs nothing from the
        // changed PATH.
        QVERIFY(writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\n"
                                                 "echo 'xdg-open: no method available' >&2\nexit %2\n")
                                      .arg(argumentsFile).arg(exitCode).toUtf8()));
        // A newly written file is not executable, and would not be found as a program.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH holds this one directory, so the system's own xdg-open is not found, and in the last
    // row there is none at all.
    qputenv("PATH", bin.toLocal8Bit());
    // Runs on every way out, also when a check fails, so later rows get the old PATH back.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    // A shell would break this name at the spaces and the semicolon; it has to arrive as one
    // argument.
    const QString file = m_dir->filePath(QStringLiteral("a file; rm -rf x.bin"));
    QVERIFY(writeFile(file, "x"));
    Desktop desktop;
    int unopened = 0;
    // The callback counts its calls, as the outcome is known only after the program has ended.
    desktop.open(QUrl::fromLocalFile(file), [&] { ++unopened; });
    QTRY_COMPARE_WITH_TIMEOUT(unopened, 1, Timeout);
    // The program is given the plain path and not a file URL.
    if (exitCode >= 0)
        QCOMPARE(readFile(argumentsFile), file.toUtf8() + '|');
    QVERIFY(QFile::exists(file));
}

// The include behind it also carries the code for FakeFileManager, which is a Q_OBJECT class of
// this .cpp too.
QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"

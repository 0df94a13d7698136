/*
 * Drives the save dialog, and the prompt it raises for an existing file, from the Download handler
 * to the bytes on disk. Before a test, init() makes a temporary folder the working folder and
 * creates new TestServices; cleanup() undoes both. A test builds a Rig on those services, opens
 * the dialog for a URL and then clicks or types in it. Results are read from the dialog's fields,
 * the transfer's target, the socket state, the logged messages, the scripted server's requests and
 * the files themselves.
 */
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "common/ScriptedServer.h"
#include "app/Main.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmExist.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Messages.h"
#include "transfer/Transfer.h"

using namespace TestFiles;

namespace {

// Keeps the list's own order, so comparing the result checks the sorting as well as the names.
QStringList items(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names += list->item(i)->text();
    return names;
}

// Both dialogs have a Command1 and a Command2, so an object name alone is ambiguous. The class
// name in front gives, for example, "frmSave.Command1" and "frmExist.Command1".
QString windowName(const QWidget *window)
{
    return QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('.');
}

// The main window for each test, and the save dialog opened from it by Download.
struct Rig
{
    // The window works on services that the rig does not own. They live in the test object and are
    // reset in cleanup(), after the test function has destroyed its rig.
    explicit Rig(TestServices &services)
        : main(services.services())
    {
        main.show();
    }

    // Calls the Download handler directly instead of clicking. The returned plain pointer is good
    // for as long as the dialog lives; after a step that may close it, tests look at the guarded
    // member instead.
    frmSave *open(const QString &url)
    {
        main.Text1->setText(url);
        main.Command1_Click();
        save = main.saveDialog();
        return save;
    }

    Main main;
    // Turns null when the dialog is deleted, so a test can ask whether it is gone or merely
    // hidden.
    QPointer<frmSave> save;
};

}

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void proposedPath_data();
    void proposedPath();
    void promptChoices_data();
    void promptChoices();
    void newFileRequestsFromStart_data();
    void newFileRequestsFromStart();
    void okRefusesPath_data();
    void okRefusesPath();
    void promptCannotAct_data();
    void promptCannotAct();
    void folderAndFilePicks();
    void folderTreeIcons();
    void focusAndTabOrder_data();
    void focusAndTabOrder();
    void keys_data();
    void keys();
    void promptPlace_data();
    void promptPlace();

private:
    QString m_startFolder;
    // Created in init() and deleted in cleanup(), so files left by one row cannot affect the next.
    QTemporaryDir *m_dir = nullptr;
    QString m_path;  // the sandbox folder
    std::unique_ptr<TestServices> m_services;
};

void TestDialogs::initTestCase()
{
    // Noted before the first init() changes the working folder, so that cleanup() has somewhere to
    // return to.
    m_startFolder = QDir::currentPath();
}

void TestDialogs::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Expected paths are built from this string and compared as text, so it must hold no doubled
    // or trailing separators.
    m_path = QDir::cleanPath(m_dir->path());
    // The dialog opens at the program's working folder.
    QVERIFY(QDir::setCurrent(m_path));
    m_services = std::make_unique<TestServices>();
}

void TestDialogs::cleanup()
{
    // The order matters: the services go while their folder still exists, and the process leaves
    // the folder before it is removed, since some platforms refuse to delete a working folder.
    m_services.reset();
    QDir::setCurrent(m_startFolder);
    delete m_dir;
}

void TestDialogs::proposedPath_data()
{
    QTest::addColumn<QString>("folder");  // empty: the sandbox
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");  // relative to the sandbox unless absolute

    // The part after the URL's last slash becomes the file name: /downloads/setup.exe proposes
    // setup.exe in the current folder.
    QTest::newRow("current folder") << "" << "http://h/downloads/setup.exe" << "setup.exe";
    // The root already ends in a slash, so joining must not add another and give "//setup.exe".
    QTest::newRow("root folder") << "/" << "http://h/downloads/setup.exe" << "/setup.exe";
    QTest::newRow("url ends in slash") << "" << "http://h/downloads/" << "";
    QTest::newRow("root, url ends in slash") << "/" << "http://h/downloads/" << "/";
    QTest::newRow("bare host") << "" << "http://h" << "";
}

void TestDialogs::proposedPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    if (!folder.isEmpty())
        QVERIFY(QDir::setCurrent(folder));
    else
        QVERIFY(writeFile(m_path + QStringLiteral("/here.txt"), "x"));
    // For example "setup.exe" becomes the sandbox path plus "/setup.exe", an empty name leaves the
    // sandbox path with a trailing slash, and "/setup.exe" stays as it is.
    const QString want = expected.startsWith(QLatin1Char('/')) ? expected : m_path + QLatin1Char('/') + expected;

    Rig rig(*m_services);
    frmSave *save = rig.open(url);
    QCOMPARE(save->FilePath->text(), want);
    // The text box and the stored save path are separate values that agree on opening. Later they
    // can differ, as folderAndFilePicks shows.
    QCOMPARE(rig.save->savePath(), want);
    QCOMPARE(save->folder(), folder.isEmpty() ? m_path : folder);
    if (folder.isEmpty())
        QCOMPARE(items(save->File1), QStringList{QStringLiteral("here.txt")});
}

void TestDialogs::promptChoices_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("content");  // what the server holds
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("expected");  // the file at the end
    QTest::addColumn<QByteArray>("range");     // the request's Range line, empty for none
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<qint64>("offset");

    const QByteArray longer = pattern(5000, 1), shorter = pattern(1200, 2);
    // The old file has 5000 bytes and the new one 1200, so 3800 old bytes would remain at the end
    // if the file were written over without being cut.
    QTest::newRow("overwrite longer by shorter")
        << longer << shorter << "Command1" << shorter << QByteArray() << false << qint64(0);
    const QByteArray content = pattern(4000, 3);
    // The file on disk holds the first 1000 of 4000 bytes. The request must start at offset 1000,
    // and the joined file must equal the whole content.
    QTest::newRow("resume 1000 bytes") << content.left(1000) << content << "Command2" << content
                                       << QByteArray("Range: bytes=1000-") << true << qint64(1000);
    // An empty file is still resumed, not restarted: the offset is 0, but the request carries a
    // Range line and the target is marked as resuming.
    QTest::newRow("resume empty file") << QByteArray() << content << "Command2" << content
                                       << QByteArray("Range: bytes=0-") << true << qint64(0);
    const QByteArray kept = pattern(3000, 4);
    QTest::newRow("cancel") << kept << pattern(100, 5) << "Command3" << kept << QByteArray()
                            << false << qint64(0);
}

void TestDialogs::promptChoices()
{
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, content);
    QFETCH(QString, button);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, range);
    QFETCH(bool, resuming);
    QFETCH(qint64, offset);

    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(ScriptedServer::fileResponder(content));
    const QString path = m_path + QStringLiteral("/f.bin");
    QVERIFY(writeFile(path, existing));

    Rig rig(*m_services);
    frmSave *save = rig.open(server.url(QStringLiteral("/d/f.bin")));
    QCOMPARE(save->FilePath->text(), path);
    // The path exists, so this click must raise the prompt and leave the dialog open, with no
    // connection asked for yet.
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    frmExist *prompt = save->prompt();
    QVERIFY(prompt);
    QVERIFY(save->isVisible());
    QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));

    // The click below may delete the prompt, so the plain pointer is not used after it.
    QPointer<frmExist> promptGuard(prompt);
    QTest::mouseClick(prompt->findChild<CommandButton *>(button), Qt::LeftButton);
    QVERIFY(!rig.save || !rig.save->isVisible());
    QVERIFY(!promptGuard || !promptGuard->isVisible());
    // Read straight after the click, without waiting: the choice must be in the target before the
    // server has answered anything.
    QCOMPARE(rig.main.transfer().target().Resuming, resuming);
    QCOMPARE(rig.main.transfer().target().ResumeOffset, offset);

    if (button == QLatin1String("Command3")) {
        // Connect() lifts State above 0 at once and it stays there until the connection has ended,
        // which a request the server never saw cannot have: 0 once the click's events have run
        // proves no connection was asked for.
        QCoreApplication::processEvents();
        QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));
        QCOMPARE(rig.main.transfer().state(), Transfer::State::Idle);
        QVERIFY(server.requests.isEmpty());
        QCOMPARE(readFile(path), expected);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 5000);
    const QByteArray &request = server.requests[0];
    if (range.isEmpty())
        QVERIFY2(!request.contains("Range:"), request.constData());
    else
        QVERIFY2(request.contains("\r\n" + range + "\r\n"), request.constData());
    // Polls because the data arrives through the event loop. A partly written file simply does not
    // match yet.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(path), expected, 5000);
    QVERIFY(m_services->messages.log.isEmpty());
}

void TestDialogs::newFileRequestsFromStart_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("fresh") << "";
    // An earlier transfer was continued and then paused again.
    QTest::newRow("still resuming") << "resuming";
    // The earlier connection is still up, its server silent.
    QTest::newRow("connection open") << "open";
}

void TestDialogs::newFileRequestsFromStart()
{
    QFETCH(QString, before);
    ScriptedServer server;
    QVERIFY(server.start());
    // Both contents have the same length, so the final comparison rests on the bytes and not on
    // the size.
    const QByteArray content = pattern(20000, 6), oldContent = pattern(20000, 11);
    const auto file = ScriptedServer::fileResponder(content);
    // The old file's server sends a part of it on each connection and falls silent.
    server.setResponder([&](const QByteArray &request) {
        if (!request.startsWith("GET /old "))
            return file(request);
        // Sends nothing and keeps the connection open, so the client has asked but has not even a
        // header.
        if (before == QLatin1String("open"))
            return ScriptedServer::Reply{{}, ScriptedServer::End::StayOpen};
        // Promises 20000 bytes and delivers 100, which leaves the transfer unfinished with 100
        // bytes stored.
        if (!request.contains("Range: bytes=100-"))
            return ScriptedServer::whole("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + oldContent.left(100),
                                         ScriptedServer::End::StayOpen);
        // Answers the continuation with bytes 100 to 199 of the 19900 still due, so the stored
        // count stops at 200.
        return ScriptedServer::whole("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-19999/20000\r\n"
                                     "Content-Length: 19900\r\n\r\n" + oldContent.mid(100, 100),
                                     ScriptedServer::End::StayOpen);
    });

    Rig rig(*m_services);
    const Transfer &transfer = rig.main.transfer();
    const QString oldPath = m_path + QStringLiteral("/old.bin");
    if (!before.isEmpty()) {
        frmSave *save = rig.open(server.url(QStringLiteral("/old")));
        save->FilePath->setText(oldPath);
        QTest::mouseClick(save->Command1, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 5000);
    }
    if (before == QLatin1String("resuming")) {
        QTRY_COMPARE_WITH_TIMEOUT(transfer.stored(), qint64(100), 5000);
        // The handler both pauses and continues. The first call pauses at 100 bytes, the second
        // continues from there, and the third, once 200 are stored, pauses again. That leaves a
        // paused target with Resuming set, which the new download must not inherit.
        rig.main.Command2_Click();
        rig.main.Command2_Click();
        QTRY_COMPARE_WITH_TIMEOUT(transfer.stored(), qint64(200), 5000);
        rig.main.Command2_Click();
        QCOMPARE(transfer.state(), Transfer::State::Paused);
        QVERIFY(transfer.target().Resuming);
    }
    // Requests made so far: 0 for the fresh row, 1 with the connection open and 2 after resuming.
    // The new file must add exactly one.
    const int earlier = int(server.requests.size());
    const bool oldExisted = QFile::exists(oldPath);
    const QByteArray oldBefore = readFile(oldPath);

    frmSave *save = rig.open(server.url(QStringLiteral("/n.bin")));
    const QString path = m_path + QStringLiteral("/n.bin");
    QCOMPARE(save->FilePath->text(), path);
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    QVERIFY(!rig.save || !rig.save->isVisible());
    // Checked before the request goes out, because a leftover Resuming flag would put a Range line
    // into it.
    QVERIFY(!transfer.target().Resuming);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), earlier + 1, 5000);
    QVERIFY(!server.requests.last().contains("Range:"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(path), content, 5000);
    // Nothing of the old connection reached the old file or the new one.
    QCOMPARE(QFile::exists(oldPath), oldExisted);
    QCOMPARE(readFile(oldPath), oldBefore);
    // With the connection merely open no data ever came, so no old file may exist. The resuming
    // row is the one that leaves one behind.
    QCOMPARE(oldExisted, before == QLatin1String("resuming"));
    QVERIFY(m_services->messages.log.isEmpty());
}

void TestDialogs::okRefusesPath_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("typed");  // "<keep>" keeps the proposed path
    QTest::addColumn<QString>("needle");

    QTest::newRow("empty") << "http://h/a.bin" << "" << "Enter the path";
    // The %1 stands for the sandbox path, which is not known until the row runs.
    QTest::newRow("folder") << "http://h/a.bin" << "%1" << "is a folder";
    QTest::newRow("folder with slash") << "http://h/a.bin" << "%1/sub/" << "is a folder";
    // Such a URL gives no file name, so the proposed path is itself a folder and must be refused
    // although nobody typed it.
    QTest::newRow("url ends in slash") << "http://h/dl/" << "<keep>" << "is a folder";
}

void TestDialogs::okRefusesPath()
{
    QFETCH(QString, url);
    QFETCH(QString, typed);
    QFETCH(QString, needle);
    QVERIFY(QDir(m_path).mkdir(QStringLiteral("sub")));

    Rig rig(*m_services);
    frmSave *save = rig.open(url);
    const QString proposed = rig.save->savePath();
    if (typed != QLatin1String("<keep>")) {
        save->FilePath->clear();
        // Typed key by key, as a person would enter it. The placeholder is tested for first
        // because arg() prints a warning when the text has none.
        QTest::keyClicks(save->FilePath, typed.contains(QLatin1String("%1")) ? typed.arg(m_path) : typed);
    }
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    QCOMPARE(m_services->messages.log.size(), 1);
    QVERIFY2(m_services->messages.log[0].text.contains(needle), qPrintable(m_services->messages.log[0].text));
    QCOMPARE(m_services->messages.log[0].icon, QMessageBox::Warning);
    QVERIFY(rig.save && rig.save->isVisible());
    QVERIFY(!save->prompt());
    // Refused text stays in the box and must not become the save path.
    QCOMPARE(rig.save->savePath(), proposed);
    QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));
}

void TestDialogs::promptCannotAct_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("needle");

    // The reasons deleting the file gives, though nothing is deleted before the new file is there.
    QTest::newRow("overwrite, file gone")
        << "Command1" << "gone"
        << "cannot be overwritten: deleting it failed (No such file or directory). Nothing was downloaded.";
    QTest::newRow("overwrite, read-only folder")
        << "Command1" << "read-only"
        << "cannot be overwritten: deleting it failed (Permission denied). Nothing was downloaded.";
    QTest::newRow("overwrite, now a folder")
        << "Command1" << "folder"
        << "cannot be overwritten: deleting it failed (Is a directory). Nothing was downloaded.";
    QTest::newRow("resume, file gone") << "Command2" << "gone" << "it no longer exists";
    QTest::newRow("resume, now a folder") << "Command2" << "folder" << "it is a folder";
}

void TestDialogs::promptCannotAct()
{
    QFETCH(QString, button);
    QFETCH(QString, setup);
    QFETCH(QString, needle);
    ScriptedServer server;
    QVERIFY(server.start());
    // The server could deliver the file if asked, so an empty request list at the end means that
    // nobody asked.
    server.setResponder(ScriptedServer::fileResponder(pattern(500, 7)));
    // A folder of its own lets the test take away write permission without touching the sandbox
    // around it.
    const QString folder = m_path + QStringLiteral("/in");
    QVERIFY(QDir(m_path).mkdir(QStringLiteral("in")));
    const QString path = folder + QStringLiteral("/x.bin");
    const QByteArray existing = pattern(300, 8);
    QVERIFY(writeFile(path, existing));

    Rig rig(*m_services);
    frmSave *save = rig.open(server.url(QStringLiteral("/x.bin")));
    save->FilePath->setText(path);
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    QPointer<frmExist> prompt = save->prompt();
    QVERIFY(prompt);

    // The file changes under the open prompt.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (setup == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Root ignores permission bits, so the folder still counts as writable and the failure
        // this row needs cannot be produced.
        if (QFileInfo(folder).isWritable())
            QSKIP("This user may delete from a read-only folder (root).");
    } else {
        QVERIFY(QFile::remove(path));
        // A folder now bears the file's name, so the path exists but can be neither overwritten
        // nor resumed.
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir(folder).mkdir(QStringLiteral("x.bin")));
    }
    const Transfer &transfer = rig.main.transfer();
    // A copy taken before the click, whereas the transfer above is a reference that shows later
    // changes.
    const ummmmm::DownloadTarget t = transfer.target();

    QTest::mouseClick(prompt->findChild<CommandButton *>(button), Qt::LeftButton);
    // Exactly one message, which must give the reason and name the path it concerns.
    QCOMPARE(m_services->messages.log.size(), 1);
    QVERIFY2(m_services->messages.log[0].text.contains(needle), qPrintable(m_services->messages.log[0].text));
    QVERIFY2(m_services->messages.log[0].text.contains(path), qPrintable(m_services->messages.log[0].text));
    QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));
    // The transfer stays as it was.
    QCOMPARE(transfer.state(), Transfer::State::Idle);
    QCOMPARE(transfer.target().FullURL, t.FullURL);
    QCOMPARE(transfer.target().SavePath, t.SavePath);
    QCOMPARE(transfer.target().Resuming, t.Resuming);
    QCOMPARE(transfer.target().ResumeOffset, t.ResumeOffset);
    // The prompt the box speaks of stays behind it until the box is closed.
    QVERIFY(prompt && prompt->isVisible());
    // Answering the box closes it. The prompt has to go with it, while the save dialog stays so
    // that another path can be chosen.
    m_services->messages.answerOpen();
    QVERIFY(!prompt || !prompt->isVisible());
    QVERIFY(rig.save && rig.save->isVisible());
    // Taking away write permission on the folder leaves the file readable, so its bytes can be
    // compared with those written at the start.
    if (setup == QLatin1String("read-only"))
        QCOMPARE(readFile(path), existing);
    else if (setup == QLatin1String("gone"))
        QVERIFY(!QFile::exists(path));
    // No connection was asked for: see promptChoices.
    QCoreApplication::processEvents();
    QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));
    QCOMPARE(transfer.state(), Transfer::State::Idle);
    QVERIFY(server.requests.isEmpty());
}

void TestDialogs::folderAndFilePicks()
{
    QDir sandbox(m_path);
    // The one folder directly inside the sandbox, so row 0 below the current index has to be it.
    QVERIFY(sandbox.mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(m_path + QStringLiteral("/top.txt"), "t"));
    QVERIFY(writeFile(m_path + QStringLiteral("/sub/inner.txt"), "i"));
    QVERIFY(writeFile(m_path + QStringLiteral("/sub/Alpha.txt"), "a"));
    // A folder inside sub, there to show that the file list leaves folders out: after the click on
    // sub it must hold just the two text files.
    QVERIFY(sandbox.mkdir(QStringLiteral("sub/deeper")));

    Rig rig(*m_services);
    const QString url = QStringLiteral("http://127.0.0.1:1/setup.exe");
    frmSave *save = rig.open(url);
    QCOMPARE(items(save->File1), QStringList{QStringLiteral("top.txt")});

    // The folder list reads folders in the background.
    QAbstractItemModel *tree = save->Dir1->model();
    QCOMPARE(save->Dir1->currentIndex().data().toString(), QFileInfo(m_path).fileName());
    QModelIndex sub;
    // The index is fetched anew on every try, because it stays invalid until the model has read
    // the folder and added the row.
    QTRY_VERIFY_WITH_TIMEOUT((sub = tree->index(0, 0, save->Dir1->currentIndex())).isValid(), 5000);
    QCOMPARE(sub.data().toString(), QStringLiteral("sub"));
    // The click below goes to the row's centre in viewport coordinates, which lies outside the
    // view unless the row has been scrolled into sight.
    save->Dir1->scrollTo(sub);
    QTest::mouseClick(save->Dir1->viewport(), Qt::LeftButton, {}, save->Dir1->visualRect(sub).center());
    const QString subPath = m_path + QStringLiteral("/sub");
    QCOMPARE(save->folder(), subPath);
    // Picking a folder keeps the proposed file name and swaps the folder before it, both in the
    // box and in the stored path.
    QCOMPARE(save->FilePath->text(), subPath + QStringLiteral("/setup.exe"));
    QCOMPARE(rig.save->savePath(), subPath + QStringLiteral("/setup.exe"));
    QCOMPARE(items(save->File1), (QStringList{QStringLiteral("Alpha.txt"), QStringLiteral("inner.txt")}));

    // A file click fills the path box only; OK takes it.
    QListWidgetItem *inner = save->File1->item(1);
    QTest::mouseClick(save->File1->viewport(), Qt::LeftButton, {},
                      save->File1->visualItemRect(inner).center());
    QCOMPARE(save->FilePath->text(), subPath + QStringLiteral("/inner.txt"));
    // The stored path still has setup.exe here, and changes to inner.txt when OK is clicked below.
    QCOMPARE(rig.save->savePath(), subPath + QStringLiteral("/setup.exe"));
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    QCOMPARE(rig.save->savePath(), subPath + QStringLiteral("/inner.txt"));
    QPointer<frmExist> prompt = save->prompt();
    QVERIFY(prompt);
    QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));

    // OK again shows the same prompt; closing the prompt alone leaves the dialog open.
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    QCOMPARE(save->prompt(), prompt.data());
    prompt->close();
    QVERIFY(!save->prompt());
    QVERIFY(rig.save && rig.save->isVisible());

    // Cancel starts nothing and connects nothing; Download shows the dialog again.
    QTest::mouseClick(save->Command2, Qt::LeftButton);
    QVERIFY(!rig.save || !rig.save->isVisible());
    QCOMPARE(rig.main.transfer().state(), Transfer::State::Idle);
    QCOMPARE(m_services->winsock.State(), int(Winsock::sckClosed));
    // The dialog is deleted a little after it closes, so the test waits for the guarded pointer to
    // turn null. The dialog opened next is then a new one.
    QTRY_VERIFY(!rig.save);
    QVERIFY(rig.open(url));
    // OK was clicked twice on this file, but the prompt was never answered, so the file must be
    // untouched.
    QCOMPARE(readFile(subPath + QStringLiteral("/inner.txt")), QByteArray("i"));
    QVERIFY(m_services->messages.log.isEmpty());
}

void TestDialogs::folderTreeIcons()
{
    // An icon theme of the test's own that has icons for folders, drives and a file's kind.
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    const QString theme = themes.path() + QStringLiteral("/fixture");
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/places")));
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/devices")));
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/mimetypes")));
    QVERIFY(writeFile(theme + QStringLiteral("/index.theme"),
                      "[Icon Theme]\nName=fixture\nDirectories=16x16/places,16x16/devices,16x16/mimetypes\n"
                      "[16x16/places]\nSize=16\nType=Fixed\n[16x16/devices]\nSize=16\nType=Fixed\n"
                      "[16x16/mimetypes]\nSize=16\nType=Fixed\n"));
    // One picture serves all three names. The rows are compared by icon name, not by pixels.
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::darkYellow);
    for (const char *name : {"places/folder", "devices/drive-harddisk", "mimetypes/text-plain"})
        QVERIFY(square.save(theme + QStringLiteral("/16x16/%1.png").arg(QLatin1String(name))));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    // The icon theme is a setting of the whole process, so it is put back even when a check fails;
    // otherwise later tests would run with a theme whose folder is gone.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    });
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("fixture"));

    QVERIFY(QDir(m_path).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(m_path + QStringLiteral("/notes.txt"), "n"));
    Rig rig(*m_services);
    frmSave *save = rig.open(QStringLiteral("http://127.0.0.1:1/setup.exe"));
    QModelIndex sub;
    QTRY_VERIFY_WITH_TIMEOUT((sub = save->Dir1->model()->index(0, 0, save->Dir1->currentIndex())).isValid(), 5000);

    // Every row from the volume's root down to the sandbox's folder shows the theme's icon, as
    // a folder view of the desktop does.
    const QAbstractFileIconProvider desktop;
    QStringList rows;
    // Climbs from sub through its parents until the index is invalid, which is one step above the
    // root.
    for (QModelIndex row = sub; row.isValid(); row = row.parent()) {
        const QString path = row.data(QFileSystemModel::FilePathRole).toString();
        // The wanted icon comes from Qt's own provider for the same path, so the test need not
        // know which icon name belongs to which kind of row.
        const QIcon expected = desktop.icon(QFileInfo(path));
        // Two missing icons would both have an empty name and compare equal, so an icon must be
        // there first.
        QVERIFY2(!expected.isNull(), qPrintable(path));
        QCOMPARE(qvariant_cast<QIcon>(row.data(Qt::DecorationRole)).name(), expected.name());
        rows += path;
    }
    // Shows that the walk began at sub and passed through the sandbox, so the loop did compare the
    // rows it was meant to.
    QCOMPARE(rows.first(), m_path + QStringLiteral("/sub"));
    QVERIFY(rows.contains(m_path));
}

void TestDialogs::focusAndTabOrder_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<QStringList>("order");  // the first has the focus on opening
    QTest::newRow("save dialog") << false
                                 << QStringList{"Dir1", "Drive1", "FilePath", "Command1", "Command2", "File1"};
    QTest::newRow("prompt") << true << QStringList{"Command1", "Command2", "Command3"};
}

void TestDialogs::focusAndTabOrder()
{
    QFETCH(bool, prompt);
    QFETCH(QStringList, order);
    // The URL below proposes this same name, so OK finds the file and raises the prompt.
    QVERIFY(writeFile(m_path + QStringLiteral("/e.bin"), "e"));
    Rig rig(*m_services);
    frmSave *save = rig.open(QStringLiteral("http://127.0.0.1:1/e.bin"));
    QWidget *window = save;
    if (prompt) {
        QTest::mouseClick(save->Command1, Qt::LeftButton);
        window = save->prompt();
        QVERIFY(window);
    }
    // Qt reports a focus widget just for the active window, so the loop would find none before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QStringList seen;
    // Runs once more than there are names, noting the focus before each Tab. For the prompt that
    // gives Command1, Command2, Command3 and Command1 again, which proves that the order closes
    // into a ring.
    for (int i = 0; i <= order.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        seen += focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(seen, order + QStringList{order.first()});
}

void TestDialogs::keys_data()
{
    QTest::addColumn<QString>("active");  // save, prompt, or save with the prompt open
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pressed");  // the button that the key clicks, or none

    const int alt = int(Qt::AltModifier), none = int(Qt::NoModifier);
    QTest::newRow("save Alt+O") << "save" << int(Qt::Key_O) << alt << "frmSave.Command1";
    QTest::newRow("save Alt+C") << "save" << int(Qt::Key_C) << alt << "frmSave.Command2";
    // An empty last column means that the key clicks no button and the window stays open.
    QTest::newRow("save Escape") << "save" << int(Qt::Key_Escape) << none << "";
    QTest::newRow("prompt Alt+O") << "prompt" << int(Qt::Key_O) << alt << "frmExist.Command1";
    QTest::newRow("prompt Alt+R") << "prompt" << int(Qt::Key_R) << alt << "frmExist.Command2";
    QTest::newRow("prompt Alt+C") << "prompt" << int(Qt::Key_C) << alt << "frmExist.Command3";
    QTest::newRow("prompt Enter") << "prompt" << int(Qt::Key_Return) << none << "frmExist.Command1";
    QTest::newRow("prompt Escape") << "prompt" << int(Qt::Key_Escape) << none << "";
    // The save dialog still takes keys while the prompt is open, so the prompt must not block its
    // owner.
    QTest::newRow("save behind prompt Alt+C") << "behind" << int(Qt::Key_C) << alt << "frmSave.Command2";
    QTest::newRow("save behind prompt Alt+O") << "behind" << int(Qt::Key_O) << alt << "frmSave.Command1";
}

void TestDialogs::keys()
{
    QFETCH(QString, active);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pressed);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(ScriptedServer::fileResponder(pattern(100, 9)));
    // With this file in place OK raises the prompt, which the prompt and behind rows need.
    QVERIFY(writeFile(m_path + QStringLiteral("/k.bin"), "k"));

    Rig rig(*m_services);
    frmSave *save = rig.open(server.url(QStringLiteral("/k.bin")));
    QWidget *window = save;
    if (active != QLatin1String("save")) {
        QTest::mouseClick(save->Command1, Qt::LeftButton);
        window = save->prompt();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (active == QLatin1String("behind")) {
            window = save;
            save->activateWindow();
        }
    }
    // A window counts as active while a window it owns is; the keys go to the one in front.
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies;
    // Searches the whole tree below the save dialog. An open prompt is among its descendants, so
    // its buttons are watched too, and a key that reached the wrong window would be noticed.
    const QList<CommandButton *> all = save->findChildren<CommandButton *>();
    for (CommandButton *b : all)
        spies.append({windowName(b->window()) + b->objectName(),
                      std::make_shared<QSignalSpy>(b, &QPushButton::clicked)});
    const QString &target = pressed;

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto clicked = [&spies] {
        QStringList names;
        for (const auto &[name, spy] : spies)
            if (spy->count() > 0)
                names += name;
        return names;
    };
    // A mnemonic clicks as a person would see it, after a short press.
    if (target.isEmpty()) {
        // A mnemonic holds its button down from the key to the click: no button down and none
        // clicked once the key is handled means the key clicks nothing.
        QCOMPARE(clicked(), QStringList());
        for (CommandButton *b : all)
            QVERIFY2(!b->isDown(), qPrintable(windowName(b->window()) + b->objectName()));
    } else {
        // Compares the whole list, so a second button clicked by the same key fails the test as
        // well.
        QTRY_COMPARE(clicked(), QStringList{target});
    }
    if (pressed.isEmpty())
        QVERIFY(window->isVisible());
}

void TestDialogs::promptPlace_data()
{
    QTest::addColumn<QString>("corner");  // where the save dialog stands on the screen
    QTest::newRow("middle") << "middle";
    QTest::newRow("top left") << "top left";
    QTest::newRow("bottom right") << "bottom right";
}

void TestDialogs::promptPlace()
{
    QFETCH(QString, corner);
    QVERIFY(writeFile(m_path + QStringLiteral("/p.bin"), "p"));
    Rig rig(*m_services);
    frmSave *save = rig.open(QStringLiteral("http://127.0.0.1:1/p.bin"));
    // Leaves out space the desktop reserves, such as panels, so the corner rows stand against the
    // usable edge.
    const QRect room = save->screen()->availableGeometry();
    // Uses the size with the frame, because move() places the frame's corner. With the inner size
    // the title bar or border could hang over the edge.
    QRect at(QPoint(), save->frameGeometry().size());
    if (corner == QLatin1String("middle"))
        at.moveCenter(room.center());
    else if (corner == QLatin1String("top left"))
        at.moveTopLeft(room.topLeft());
    else
        at.moveBottomRight(room.bottomRight());
    save->move(at.topLeft());
    // The window system may carry out the move later. The prompt is placed relative to its owner,
    // so the owner must have arrived before OK is clicked.
    QTRY_COMPARE(save->frameGeometry().topLeft(), at.topLeft());

    QTest::mouseClick(save->Command1, Qt::LeftButton);
    frmExist *prompt = save->prompt();
    QVERIFY(prompt);
    QTRY_VERIFY(prompt->isVisible());
    const QRect place = prompt->frameGeometry();
    // In the corner rows a prompt centred on its owner might reach past the edge, so there it is
    // enough that its whole frame lies within the usable area.
    QVERIFY2(room.contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y())
                                                  .arg(place.width()).arg(place.height())));
    // Centred on its owner wherever the screen leaves room for it.
    if (corner == QLatin1String("middle"))
        QVERIFY((prompt->geometry().center() - save->geometry().center()).manhattanLength() <= 1);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

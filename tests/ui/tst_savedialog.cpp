// The save dialog as a new user meets it: the folder tree while folders load, and the paths
// people type.

#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmExist.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Messages.h"

using namespace TestFiles;

namespace {

// Drives the save dialog through the real main window: text goes into its URL field, its button is
// clicked, and the resulting frmSave is inspected and operated by mouse, wheel and typed text. A
// data row runs in its own temporary sandbox, with fresh services, which init() also makes the
// working folder. Some tests then point HOME, XDG_CONFIG_HOME or the working folder elsewhere
// before open(), because the proposal depends on them. cleanup() puts the process-wide state back,
// so rows do not influence one another. Outcomes are read from the dialog, the logged messages,
// the transfer and the files on disk.
constexpr int Timeout = 10000;

// Turns the mouse wheel over the widget, away from the user (notches > 0) or towards.
void wheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    for (int i = 0; i < std::abs(notches); ++i) {
        // An angle delta of 120 is one notch of a common wheel, so the sign alone carries the
        // direction. sendEvent() delivers at once, and the scroll bar can be read as soon as
        // wheel() returns.
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
}

// True when the whole row lies inside the viewport; a row cut by the edge does not count. An index
// that is invalid, or that lies under a collapsed parent and so has no rectangle, gives false,
// which lets callers poll while folders are still loading.
bool inView(const QTreeView *tree, const QModelIndex &index)
{
    return index.isValid() && tree->viewport()->rect().contains(tree->visualRect(index));
}

}

class TestSaveDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeStaysWhereTheUserPutsIt_data();
    void treeStaysWhereTheUserPutsIt();
    void typedPathIsUsableOrSaysWhy_data();
    void typedPathIsUsableOrSaysWhy();
    void proposedFolder_data();
    void proposedFolder();
    void proposedName_data();
    void proposedName();

private:
    // Presses the main window's button with this URL and returns the save dialog that results.
    // Folders and environment must be in place before the call.
    frmSave *open(const QString &url);

    QString m_startFolder;
    // HOME, XDG_CONFIG_HOME and the working folder belong to the process, not to a test, so their
    // first values are kept here for cleanup().
    QByteArray m_home;
    QByteArray m_config;
    // A pointer, because init() makes a new folder for each row and cleanup() deletes it again.
    QTemporaryDir *m_dir = nullptr;
    QString m_path;  // the sandbox folder
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<Main> m_main;
};

void TestSaveDialog::initTestCase()
{
    m_startFolder = QDir::currentPath();
    m_home = qgetenv("HOME");
    m_config = qgetenv("XDG_CONFIG_HOME");
}

void TestSaveDialog::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Paths are compared as text further on, so the sandbox path is brought to Qt's clean form
    // once, here.
    m_path = QDir::cleanPath(m_dir->path());
    // Tests that set no working folder of their own, such as proposedName(), expect the proposal
    // to lie directly in the sandbox.
    QVERIFY(QDir::setCurrent(m_path));
    m_services = std::make_unique<TestServices>();
}

void TestSaveDialog::cleanup()
{
    // The window was built on the services, so it has to go before them.
    m_main.reset();
    m_services.reset();
    // Leaves the sandbox before it is deleted below; the working folder would otherwise be one
    // that no longer exists.
    QDir::setCurrent(m_startFolder);
    qputenv("HOME", m_home);
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The two are restored differently, as programs may treat them differently.
    if (m_config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_config);
    delete m_dir;
}

frmSave *TestSaveDialog::open(const QString &url)
{
    // Replaces a window left from an earlier call, so pointers to that window or its dialog are
    // invalid from here on.
    m_main = std::make_unique<Main>(m_services->services());
    m_main->show();
    m_main->Text1->setText(url);
    m_main->Command1_Click();
    return m_main->saveDialog();
}

void TestSaveDialog::treeStaysWhereTheUserPutsIt_data()
{
    // The gesture is a small script: a leading "wheel" scrolls and a trailing "expand" opens a
    // folder, so "wheel and expand" does both, in that order.
    QTest::addColumn<QString>("gesture");
    QTest::newRow("untouched: the proposed folder stays in view") << "";
    QTest::newRow("wheel to the top") << "wheel";
    QTest::newRow("wheel to the top, a folder expanded") << "wheel and expand";
}

void TestSaveDialog::treeStaysWhereTheUserPutsIt()
{
    QFETCH(QString, gesture);
    // Enough folders beside the proposed one that the tree scrolls.
    for (int i = 0; i < 40; ++i)
        QVERIFY(QDir(m_path).mkpath(QStringLiteral("f%1/inner").arg(i, 2, 10, QLatin1Char('0'))));
    // The middle of f00 to f39, so that bringing it into view takes real scrolling.
    const QString proposed = m_path + QStringLiteral("/f20");
    QVERIFY(QDir::setCurrent(proposed));

    frmSave *save = open(QStringLiteral("http://127.0.0.1:1/setup.exe"));
    QVERIFY(save);
    QTreeView *tree = save->Dir1;
    auto *proxy = qobject_cast<QAbstractProxyModel *>(tree->model());
    QVERIFY(proxy);
    auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    QVERIFY(files);
    // Looks the path up in the file system model and translates the result to the proxy the tree
    // shows. It is called anew for each check, since a plain index may go stale when rows are
    // inserted.
    const auto indexOf = [&](const QString &path) { return proxy->mapFromSource(files->index(path)); };
    // Persistent, because it is used again after f99 has been added and the model has changed.
    const QPersistentModelIndex sandbox = indexOf(m_path);
    // The tree shows the proposed folder once the folders above it are read.
    QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(sandbox), 40, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(inView(tree, indexOf(proposed)), Timeout);
    // Proves that the tree has scrolled down. Without it, the later check for position 0 could
    // pass on a tree that never moved.
    QVERIFY(tree->verticalScrollBar()->value() > 0);

    if (gesture.startsWith(QLatin1String("wheel"))) {
        // Far more notches than 40 folders need, so the exact row height and scroll step do not
        // matter.
        wheel(tree->viewport(), 200);
        QCOMPARE(tree->verticalScrollBar()->value(), 0);
    }
    if (gesture.endsWith(QLatin1String("expand"))) {
        // The first folder below the sandbox; its "inner" subfolder gives the expansion something
        // to load and show.
        const QModelIndex first = proxy->index(0, 0, sandbox);
        tree->expand(first);
    }
    // Taken after the gesture, as this is the position that the reload must leave alone.
    const int where = tree->verticalScrollBar()->value();

    // Another program makes a folder: the folder above the proposed one is read again.
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    // The spy above must exist before this line, or a quick reload could be missed.
    QVERIFY(QDir(m_path).mkdir(QStringLiteral("f99")));
    QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(sandbox), 41, Timeout);
    // A row count of 41 shows that the new folder arrived, while this signal shows that reading
    // m_path has finished. Other folders may load too, hence the search by path.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(loaded.cbegin(), loaded.cend(),
                                         [&](const QList<QVariant> &call) { return call.at(0).toString() == m_path; }),
                             Timeout);
    // Lets work queued by the reload run, so that a late jump of the tree would show in the checks
    // below.
    QCoreApplication::processEvents();
    if (gesture.isEmpty())
        QVERIFY(inView(tree, indexOf(proposed)));
    else
        QCOMPARE(tree->verticalScrollBar()->value(), where);
    // Neither scrolling nor expanding is a selection: the folder to save in stays the proposed
    // one.
    QCOMPARE(save->folder(), proposed);
}

void TestSaveDialog::typedPathIsUsableOrSaysWhy_data()
{
    QTest::addColumn<QString>("typed");     // ~ stands for the home folder, %1 for the sandbox
    QTest::addColumn<QString>("saved");     // where the file goes (%1, %2 the home folder); empty: refused
    QTest::addColumn<QString>("needle");    // a part of the refusal

    // A non-empty second column means the save must succeed at that path; an empty one means a
    // refusal whose text contains the third.
    QTest::newRow("~/ is the home folder") << "~/x.bin" << "%2/x.bin" << "";
    QTest::newRow("~/ and a folder in it") << "~/in/x.bin" << "%2/in/x.bin" << "";
    QTest::newRow("~ alone") << "~" << "" << "is a folder";
    // Just "~" and "~/" mean the home folder. "~nobody" is taken as an ordinary folder name, and
    // none exists by that name.
    QTest::newRow("~user is no home folder here") << "~nobody/x.bin" << "" << "does not exist";
    QTest::newRow("no such folder") << "%1/nowhere/x.bin" << "" << "The folder \"%1/nowhere\" does not exist";
    QTest::newRow("no such folder under ~/") << "~/nowhere/x.bin" << ""
                                             << "The folder \"%2/nowhere\" does not exist";
    QTest::newRow("a file where a folder should be") << "%1/file.txt/x.bin" << "" << "is not a folder";
    QTest::newRow("no permission") << "%1/locked/x.bin" << "" << "no permission to save in the folder";
    // The limit is 255 bytes for the name alone: 256 letters are refused, while the next row's 251
    // letters plus ".bin" make exactly 255 and pass.
    QTest::newRow("name too long") << "%1/" + QString(256, QLatin1Char('n')) << "" << "is too long";
    QTest::newRow("name of 255 bytes") << "%1/" + QString(251, QLatin1Char('n')) + ".bin"
                                       << "%1/" + QString(251, QLatin1Char('n')) + ".bin" << "";
    // 128 characters, but é takes two bytes in UTF-8, which makes 256. Counting characters would
    // wrongly let it through.
    QTest::newRow("name too long in UTF-8") << "%1/" + QString(128, QChar(0x00e9)) << "" << "is too long";
}

void TestSaveDialog::typedPathIsUsableOrSaysWhy()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QString, needle);
    const QString home = m_path + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/in")));
    // The sandbox's own home, set before the dialog opens, so that "~" leads there and not to the
    // real user's files.
    qputenv("HOME", home.toLocal8Bit());
    QVERIFY(writeFile(m_path + QStringLiteral("/file.txt"), "f"));
    const QString locked = m_path + QStringLiteral("/locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // Runs on every way out of the function, including a failed check or the skip below, which
    // return early.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Permission bits do not hold root back, so the refusal could not be provoked there.
    if (QTest::currentDataTag() == QLatin1String("no permission") && QFileInfo(locked).isWritable())
        QSKIP("This user may write into a read-only folder (root).");

    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(3000, 31);
    server.setReply(ScriptedServer::whole(ScriptedServer::response200(body)));
    // A QPointer turns null when the dialog is destroyed, which is how the accepted case below
    // notices that it has closed.
    QPointer<frmSave> save = open(server.url(QStringLiteral("/x.bin")));
    QVERIFY(save);
    const QString text = QString(typed).replace(QLatin1String("%1"), m_path);
    save->FilePath->setText(text);
    QTest::mouseClick(save->Command1, Qt::LeftButton);

    if (!saved.isEmpty()) {
        const QString path = QString(saved).replace(QLatin1String("%1"), m_path).replace(QLatin1String("%2"), home);
        QTRY_VERIFY_WITH_TIMEOUT(!save, Timeout);
        QCOMPARE(m_main->transfer().target().SavePath, path);
        // The right path alone is not enough: the download has to finish, and the bytes at that
        // path are then compared with what the server sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_main->lblStatus->text(), QStringLiteral("Download Completed"), Timeout);
        QCOMPARE(readFile(path), body);
        QVERIFY(m_services->messages.log.isEmpty());
        return;
    }
    // Checked without waiting, since a refusal has to come within the click itself.
    QCOMPARE(m_services->messages.log.size(), 1);
    const QString said = m_services->messages.log[0].text;
    const QString why = QString(needle).replace(QLatin1String("%1"), m_path).replace(QLatin1String("%2"), home);
    QVERIFY2(said.contains(why), qPrintable(said));
    QCOMPARE(m_services->messages.log[0].icon, QMessageBox::Warning);
    // Still open, with the text as typed, and nothing asked of the server.
    QVERIFY(save && save->isVisible());
    QCOMPARE(save->FilePath->text(), text);
    QVERIFY(!save->prompt());
    QCOMPARE(m_main->transfer().state(), Transfer::State::Idle);
    QVERIFY(server.requests.isEmpty());
}

void TestSaveDialog::proposedFolder_data()
{
    QTest::addColumn<QString>("working");    // the working folder, below the sandbox
    QTest::addColumn<QString>("downloads");  // XDG_DOWNLOAD_DIR in user-dirs.dirs; empty: no such line
    QTest::addColumn<QStringList>("made");   // the folders that exist, below the sandbox
    QTest::addColumn<QString>("expected");   // the proposed folder, below the sandbox

    // For rows in which the home folder exists without a download folder.
    const QStringList home{"home"};
    // The download folder is proposed when the working folder is the home folder itself and the
    // download folder exists. In any other working folder, even one below home, the working folder
    // is proposed.
    QTest::newRow("at home, with a download folder")
        << "home" << "$HOME/Downloads" << QStringList{"home/Downloads"} << "home/Downloads";
    QTest::newRow("at home, the download folder named otherwise")
        << "home" << "$HOME/Téléchargements" << QStringList{"home/Téléchargements"}
        << "home/Téléchargements";
    // The configured folder does not exist, so the proposal falls back to home.
    QTest::newRow("at home, the download folder missing") << "home" << "$HOME/Downloads" << home << "home";
    QTest::newRow("at home, no user-dirs line, ~/Downloads there")
        << "home" << "" << QStringList{"home/Downloads"} << "home/Downloads";
    QTest::newRow("at home, no download folder at all") << "home" << "" << home << "home";
    QTest::newRow("elsewhere, with a download folder")
        << "work" << "$HOME/Downloads" << QStringList{"home/Downloads", "work"} << "work";
    QTest::newRow("below home, with a download folder")
        << "home/project" << "$HOME/Downloads" << QStringList{"home/Downloads", "home/project"} << "home/project";
}

void TestSaveDialog::proposedFolder()
{
    QFETCH(QString, working);
    QFETCH(QString, downloads);
    QFETCH(QStringList, made);
    QFETCH(QString, expected);
    // The working folder is among these, or is a parent made along with them, so setCurrent()
    // below can succeed.
    for (const QString &folder : made)
        QVERIFY(QDir(m_path).mkpath(folder));
    const QString config = m_path + QStringLiteral("/config");
    QVERIFY(QDir().mkpath(config));
    // With an empty column no file is written at all, which leaves the dialog without a configured
    // folder.
    if (!downloads.isEmpty())
        QVERIFY(writeFile(config + QStringLiteral("/user-dirs.dirs"),
                          QStringLiteral("# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"%1\"\n")
                              .arg(downloads).toUtf8()));
    qputenv("HOME", (m_path + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    QVERIFY(QDir::setCurrent(m_path + QLatin1Char('/') + working));

    // Port 1 on the local machine keeps the connection attempt off the network; the test is about
    // paths, not the transfer.
    frmSave *save = open(QStringLiteral("http://127.0.0.1:1/setup.exe"));
    QVERIFY(save);
    const QString folder = m_path + QLatin1Char('/') + expected;
    QCOMPARE(save->folder(), folder);
    QCOMPARE(save->FilePath->text(), folder + QStringLiteral("/setup.exe"));
    // A bare name goes into the folder the dialog shows, which need not be the working folder.
    save->FilePath->setText(QStringLiteral("bare name.exe"));
    QTest::mouseClick(save->Command1, Qt::LeftButton);
    // In the first row the working folder is "home" but the dialog shows "home/Downloads", so
    // resolving the bare name against the working folder would give a different path.
    QCOMPARE(m_main->transfer().target().SavePath, folder + QStringLiteral("/bare name.exe"));
}

void TestSaveDialog::proposedName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");  // the name proposed in the folder

    QTest::newRow("plain") << "http://h/dl/setup.exe" << "setup.exe";
    QTest::newRow("encoded") << "http://h/docs/my%20report%202024.pdf" << "my report 2024.pdf";
    // %C3%BC and %C3%9F are the two-byte UTF-8 forms of ü and ß, so bytes must be joined before
    // they are read as text.
    QTest::newRow("encoded UTF-8") << "http://h/Gr%C3%BC%C3%9Fe.txt" << "Grüße.txt";
    QTest::newRow("typed with spaces") << "http://h/my report.pdf" << "my report.pdf";
    QTest::newRow("query") << "http://h/download.php?id=42" << "download.php";
    // The query has to be cut off before the last slash is sought; otherwise the name would be
    // "a.iso".
    QTest::newRow("query with slashes") << "http://h/get.cgi?file=/pub/a.iso" << "get.cgi";
    QTest::newRow("query, fragment") << "http://h/a.tar.gz?x=1#part" << "a.tar.gz";
    const QString stem(300, QLatin1Char('s'));
    // Only the last extension survives the cut: 252 letters and ".gz" make 255 bytes, and ".tar"
    // is lost with the rest of the stem.
    QTest::newRow("long, extension kept") << "http://h/" + stem + ".tar.gz" << QString(252, QLatin1Char('s')) + ".gz";
    QTest::newRow("long without extension") << "http://h/" + stem << QString(255, QLatin1Char('s'));
    // ".pdf" leaves 251 bytes for the stem. 125 é take 250, and one more would need 252, so the
    // name ends at 254 bytes instead of splitting a character.
    QTest::newRow("long in UTF-8, cut between characters")
        << "http://h/" + QString(200, QChar(0x00e9)) + ".pdf" << QString(125, QChar(0x00e9)) + ".pdf";
    // The length is judged after decoding: 900 encoded characters become 300 letters, cut to 251
    // plus ".zip".
    QTest::newRow("long encoded") << "http://h/" + QStringLiteral("%41").repeated(300) + ".zip"
                                  << QString(251, QLatin1Char('A')) + ".zip";
    // Where decoding would give a separator, a control character, ".." or invalid UTF-8, the name
    // stays encoded, as this row and the four after it show.
    QTest::newRow("decodes to a slash") << "http://h/a%2Fb.txt" << "a%2Fb.txt";
    QTest::newRow("decodes to NUL") << "http://h/a%00b.txt" << "a%00b.txt";
    QTest::newRow("decodes to a line break") << "http://h/a%0Ab.txt" << "a%0Ab.txt";
    QTest::newRow("decodes to ..") << "http://h/x/%2E%2E" << "%2E%2E";
    QTest::newRow("not UTF-8") << "http://h/caf%E9.txt" << "caf%E9.txt";
    // A literal ".." cannot name a file, so a stock name is proposed; a URL ending in a slash
    // gives no name, and the field ends with the folder's slash.
    QTest::newRow("dot-dot segment") << "http://h/x/.." << "download";
    QTest::newRow("ends in slash") << "http://h/dl/" << "";
}

void TestSaveDialog::proposedName()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    frmSave *save = open(url);
    QVERIFY(save);
    QCOMPARE(save->FilePath->text(), m_path + QLatin1Char('/') + expected);
    // The path the dialog would save to must agree with the text it shows.
    QCOMPARE(save->savePath(), m_path + QLatin1Char('/') + expected);
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"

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

constexpr int Timeout = 10000;

// Turns the mouse wheel over the widget, away from the user (notches > 0) or towards.
void wheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
}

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

private:
    frmSave *open(const QString &url);

    QString m_startFolder;
    QByteArray m_home;
    QTemporaryDir *m_dir = nullptr;
    QString m_path;  // the sandbox folder
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<Main> m_main;
};

void TestSaveDialog::initTestCase()
{
    m_startFolder = QDir::currentPath();
    m_home = qgetenv("HOME");
}

void TestSaveDialog::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_path = QDir::cleanPath(m_dir->path());
    QVERIFY(QDir::setCurrent(m_path));
    m_services = std::make_unique<TestServices>();
}

void TestSaveDialog::cleanup()
{
    m_main.reset();
    m_services.reset();
    QDir::setCurrent(m_startFolder);
    qputenv("HOME", m_home);
    delete m_dir;
}

frmSave *TestSaveDialog::open(const QString &url)
{
    m_main = std::make_unique<Main>(m_services->services());
    m_main->show();
    m_main->Text1->setText(url);
    m_main->Command1_Click();
    return m_main->saveDialog();
}

void TestSaveDialog::treeStaysWhereTheUserPutsIt_data()
{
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
    const QString proposed = m_path + QStringLiteral("/f20");
    QVERIFY(QDir::setCurrent(proposed));

    frmSave *save = open(QStringLiteral("http://127.0.0.1:1/setup.exe"));
    QVERIFY(save);
    QTreeView *tree = save->Dir1;
    auto *proxy = qobject_cast<QAbstractProxyModel *>(tree->model());
    QVERIFY(proxy);
    auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    QVERIFY(files);
    const auto indexOf = [&](const QString &path) { return proxy->mapFromSource(files->index(path)); };
    const QPersistentModelIndex sandbox = indexOf(m_path);
    // The tree shows the proposed folder once the folders above it are read.
    QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(sandbox), 40, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(inView(tree, indexOf(proposed)), Timeout);
    QVERIFY(tree->verticalScrollBar()->value() > 0);

    if (gesture.startsWith(QLatin1String("wheel"))) {
        wheel(tree->viewport(), 200);
        QCOMPARE(tree->verticalScrollBar()->value(), 0);
    }
    if (gesture.endsWith(QLatin1String("expand"))) {
        const QModelIndex first = proxy->index(0, 0, sandbox);
        tree->expand(first);
    }
    const int where = tree->verticalScrollBar()->value();

    // Another program makes a folder: the folder above the proposed one is read again.
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    QVERIFY(QDir(m_path).mkdir(QStringLiteral("f99")));
    QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(sandbox), 41, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(loaded.cbegin(), loaded.cend(),
                                         [&](const QList<QVariant> &call) { return call.at(0).toString() == m_path; }),
                             Timeout);
    QCoreApplication::processEvents();
    if (gesture.isEmpty())
        QVERIFY(inView(tree, indexOf(proposed)));
    else
        QCOMPARE(tree->verticalScrollBar()->value(), where);
    QCOMPARE(save->folder(), proposed);
}

void TestSaveDialog::typedPathIsUsableOrSaysWhy_data()
{
    QTest::addColumn<QString>("typed");     // ~ stands for the home folder, %1 for the sandbox
    QTest::addColumn<QString>("saved");     // where the file goes (%1, %2 the home folder); empty: refused
    QTest::addColumn<QString>("needle");    // a part of the refusal

    QTest::newRow("~/ is the home folder") << "~/x.bin" << "%2/x.bin" << "";
    QTest::newRow("~/ and a folder in it") << "~/in/x.bin" << "%2/in/x.bin" << "";
    QTest::newRow("~ alone") << "~" << "" << "is a folder";
    QTest::newRow("~user is no home folder here") << "~nobody/x.bin" << "" << "does not exist";
    QTest::newRow("no such folder") << "%1/nowhere/x.bin" << "" << "The folder \"%1/nowhere\" does not exist";
    QTest::newRow("no such folder under ~/") << "~/nowhere/x.bin" << ""
                                             << "The folder \"%2/nowhere\" does not exist";
    QTest::newRow("a file where a folder should be") << "%1/file.txt/x.bin" << "" << "is not a folder";
    QTest::newRow("no permission") << "%1/locked/x.bin" << "" << "no permission to save in the folder";
    QTest::newRow("name too long") << "%1/" + QString(256, QLatin1Char('n')) << "" << "is too long";
    QTest::newRow("name of 255 bytes") << "%1/" + QString(251, QLatin1Char('n')) + ".bin"
                                       << "%1/" + QString(251, QLatin1Char('n')) + ".bin" << "";
    QTest::newRow("name too long in UTF-8") << "%1/" + QString(128, QChar(0x00e9)) << "" << "is too long";
}

void TestSaveDialog::typedPathIsUsableOrSaysWhy()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QString, needle);
    const QString home = m_path + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/in")));
    qputenv("HOME", home.toLocal8Bit());
    QVERIFY(writeFile(m_path + QStringLiteral("/file.txt"), "f"));
    const QString locked = m_path + QStringLiteral("/locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (QTest::currentDataTag() == QLatin1String("no permission") && QFileInfo(locked).isWritable())
        QSKIP("This user may write into a read-only folder (root).");

    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(3000, 31);
    server.setReply(ScriptedServer::whole(ScriptedServer::response200(body)));
    QPointer<frmSave> save = open(server.url(QStringLiteral("/x.bin")));
    QVERIFY(save);
    const QString text = QString(typed).replace(QLatin1String("%1"), m_path);
    save->FilePath->setText(text);
    QTest::mouseClick(save->Command1, Qt::LeftButton);

    if (!saved.isEmpty()) {
        const QString path = QString(saved).replace(QLatin1String("%1"), m_path).replace(QLatin1String("%2"), home);
        QTRY_VERIFY_WITH_TIMEOUT(!save, Timeout);
        QCOMPARE(m_main->transfer().target().SavePath, path);
        QTRY_COMPARE_WITH_TIMEOUT(m_main->lblStatus->text(), QStringLiteral("Download Completed"), Timeout);
        QCOMPARE(readFile(path), body);
        QVERIFY(m_services->messages.log.isEmpty());
        return;
    }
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

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"

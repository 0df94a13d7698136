// The save dialog under a real window manager: it opens over the main window, active, its folder
// list with the keys, also when it was open already behind the main window. The test starts an
// X server (Xvfb) and openbox of its own before the application connects to them, so that
// nothing of the desktop it runs on is touched.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

#include "app/Main.h"
#include "common/MissingPeer.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"

namespace {

// Why the display could not be had; empty when it stands.
QString g_missing;

// An X server and a window manager for this process alone, ended with it.
class OwnDisplay
{
public:
    ~OwnDisplay()
    {
        for (pid_t pid : {m_windowManager, m_server}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    // Empty once DISPLAY names the server with openbox managing it; else why not.
    QString start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (server.isEmpty())
            return QStringLiteral("Xvfb is not installed (xvfb)");
        if (manager.isEmpty())
            return QStringLiteral("openbox is not installed (openbox)");
        int displayPipe[2];
        if (pipe(displayPipe) != 0)
            return QStringLiteral("no pipe for Xvfb's display number");
        const QByteArray fd = QByteArray::number(displayPipe[1]);
        m_server = spawn(server.toLocal8Bit(), {"-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                         displayPipe[0]);
        close(displayPipe[1]);
        QByteArray number;
        pollfd waiting{displayPipe[0], POLLIN, 0};
        char c = 0;
        while (poll(&waiting, 1, 20000) > 0 && read(displayPipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(displayPipe[0]);
        if (number.isEmpty())
            return QStringLiteral("Xvfb started no display");
        qputenv("DISPLAY", ":" + number);
        // openbox runs its start-up command once it manages the screen: the sign to wait for.
        const QByteArray ready = QDir::tempPath().toLocal8Bit() + "/tst_dialogfocus-ready-" + QByteArray::number(getpid());
        unlink(ready.constData());
        m_windowManager = spawn(manager.toLocal8Bit(), {"--sm-disable", "--startup", "touch " + ready}, -1);
        for (int tenth = 0; tenth < 200 && access(ready.constData(), F_OK) != 0; ++tenth)
            usleep(100000);
        const bool managing = access(ready.constData(), F_OK) == 0;
        unlink(ready.constData());
        return managing ? QString() : QStringLiteral("openbox did not start on the test's display");
    }

private:
    static pid_t spawn(const QByteArray &program, const QList<QByteArray> &arguments, int closeInChild)
    {
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        if (closeInChild >= 0)
            close(closeInChild);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        QList<QByteArray> kept{program};
        kept += arguments;
        std::vector<char *> argv;
        for (QByteArray &argument : kept)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.constData(), argv.data());
        _exit(127);
    }

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};

bool over(const QWidget &dialog, const QWidget &window)
{
    const QPoint offset = dialog.geometry().center() - window.geometry().center();
    return offset.manhattanLength() < 40;
}

}

class TestDialogFocus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void saveDialogTakesTheKeys();
    void saveDialogAtStartUpOpensOverTheWindow();
};

void TestDialogFocus::initTestCase()
{
    if (!g_missing.isEmpty())
        SKIP_WITHOUT_PEER(g_missing);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestDialogFocus::saveDialogTakesTheKeys()
{
    TestServices services;
    Main main(services.services());
    main.show();
    // A window shown without a user's click gets no focus from openbox: this one stands for the
    // window the user was at.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // openbox manages the window: it has framed it.
    QTRY_VERIFY_WITH_TIMEOUT(main.frameGeometry() != main.geometry(), 10000);
    main.Text1->setText(QStringLiteral("http://127.0.0.1:9/f.bin"));
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    frmSave *save = main.saveDialog();
    QVERIFY(save);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), save, 10000);
    QCOMPARE(QApplication::focusWidget(), save->Dir1);
    QTRY_VERIFY2_WITH_TIMEOUT(over(*save, main), qPrintable(QStringLiteral("dialog at %1,%2, window at %3,%4")
                                                               .arg(save->x()).arg(save->y()).arg(main.x()).arg(main.y())),
                              10000);

    // Open already, behind the main window: Download brings it back with the keys.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    QCOMPARE(main.saveDialog(), save);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), save, 10000);
    QCOMPARE(QApplication::focusWidget(), save->Dir1);
}

// Started with a URL, the program shows the dialog before openbox has placed the main window.
void TestDialogFocus::saveDialogAtStartUpOpensOverTheWindow()
{
    TestServices services;
    Main main(services.services());
    main.show();
    main.Text1->setText(QStringLiteral("http://127.0.0.1:9/f.bin"));
    main.Command1_Click();
    frmSave *save = main.saveDialog();
    QVERIFY(save);
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY_WITH_TIMEOUT(main.frameGeometry() != main.geometry(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(over(*save, main), qPrintable(QStringLiteral("dialog at %1,%2, window at %3,%4")
                                                               .arg(save->x()).arg(save->y()).arg(main.x()).arg(main.y())),
                              10000);
    QVERIFY(main.geometry().topLeft() != QPoint(0, 0));
}

int main(int argc, char **argv)
{
    OwnDisplay display;
    g_missing = display.start();
    // Without a display of its own, the test only says why.
    qputenv("QT_QPA_PLATFORM", g_missing.isEmpty() ? "xcb" : "offscreen");
    QApplication application(argc, argv);
    TestDialogFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogfocus.moc"

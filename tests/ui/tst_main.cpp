/*
 * Drives the main window through whole downloads against a scripted HTTP server in the same
 * process. A typical test starts the server, builds Main on the services made by init(), starts a
 * download and clicks buttons while the answer is still arriving. It then checks the labels and
 * counters, the file on disk, the connection state and the messages logged. The server and
 * services are created before Main and so outlive it.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "ui/support_mainwindow.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Messages.h"
#include "progress/PictureBox.h"

using namespace TestFiles;
using MainWindowDriver::startDownload;

namespace {

// A reply whose body trickles, so that a test can act in the middle of it.
ScriptedServer::Reply slowReply(const QByteArray &body, int pieces = 40, int delayMs = 25)
{
    // The first cut, at i = 0, is the end of the header, so the header goes out apart from the
    // body. The rest split the body evenly: 100000 bytes in 40 pieces gives a cut every 2500
    // bytes. More pieces or a longer delay keep the transfer open longer for the test to act in.
    const QByteArray all = ScriptedServer::response200(body);
    const qsizetype headerEnd = all.indexOf("\r\n\r\n") + 4;
    QList<qsizetype> cuts;
    for (int i = 0; i < pieces; ++i)
        cuts.append(headerEnd + qsizetype(body.size()) * i / pieces);
    return ScriptedServer::cut(all, cuts, delayMs);
}

}

class TestMain : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void downloadLandsByteForByte();
    void pauseThenContinueEndsIdentical();
    void stopAbortsAndResets();
    void pauseBeforeHeaderDoesNothing();
    void showHeaderToggles();
    void downloadDuringTransferKeepsOldBytesOut();
    void engineFailuresAreReported_data();
    void engineFailuresAreReported();
    void invalidUrlIsRefused();
    void continueWithFileGoneStaysPaused();
    void runOpensTheFile();
    void enterPressesFocusedButton();

private:

    QTemporaryDir *m_dir = nullptr;
    // Rebuilt for each test, so the message log and the list of opened addresses start empty and
    // tests can check exact counts.
    std::unique_ptr<TestServices> m_services;
};

// Qt Test calls this before each test function, and before each row of one that has data, so no
// file is left from an earlier run.
void TestMain::init()
{
    m_dir = new QTemporaryDir;
    m_services = std::make_unique<TestServices>();
}

// Runs after the test function has returned, when its local Main is already destroyed and no
// longer uses the services released here.
void TestMain::cleanup()
{
    m_services.reset();
    delete m_dir;
}

void TestMain::downloadLandsByteForByte()
{
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(300000);
    // The cut at 5 falls inside the status line, right after "HTTP/", so the header may have to be
    // put together from several reads. The one at 70000 splits the body.
    server.setReply(ScriptedServer::cut(ScriptedServer::response200(body), {5, 100, 70000}));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("c.bin"));
    startDownload(main, server.url(QStringLiteral("/x/c.bin")), path);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 5000);
    QVERIFY(main.lblStatus->isVisible());
    QVERIFY(!main.Picture1->isVisible());
    QVERIFY(main.cmdRun->isEnabled());
    QVERIFY(main.Command1->isEnabled());
    QCOMPARE(readFile(path), body);
    // 300000 / 1024 is 292.97 when rounded to two places.
    QCOMPARE(main.lblSize->text(), QStringLiteral("292.97 KB"));
    QCOMPARE(main.lblRecieve->text(), QStringLiteral("292.97 KB"));
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0 kB/s"));
    QVERIFY(main.txtHead->toPlainText().startsWith(QStringLiteral("HTTP/1.1 200 OK\nContent-Type")));
    QCOMPARE(main.transfer().state(), Transfer::State::Completed);
    QVERIFY(m_services->messages.log.isEmpty());
}

void TestMain::pauseThenContinueEndsIdentical()
{
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(200000, 2);
    // Only the first request gets the trickled answer. The one sent on continuing goes to the file
    // responder, which is given the request and so its Range header.
    bool first = true;
    const auto file = ScriptedServer::fileResponder(body);
    server.setResponder([&](const QByteArray &request) {
        if (std::exchange(first, false))
            return slowReply(body, 80, 50);
        return file(request);
    });
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("p.bin"));
    startDownload(main, server.url(QStringLiteral("/p.bin")), path);
    // A reference to the live counters: the waits and checks below read new values through it
    // while the transfer runs.
    const TransferCounters &c = main.transfer().counters();
    // A positive total shows that the header has been read. 20000 of 200000 bytes leaves most of
    // the body still to come when the pause is clicked.
    QTRY_VERIFY_WITH_TIMEOUT(c.TotalSize > 0 && c.ReceivedPos > 20000, 5000);

    QTest::mouseClick(main.Command2, Qt::LeftButton);
    // Checked without a wait, so the click itself has to close the connection, not some later
    // event.
    QCOMPARE(m_services->winsock.State(), 0);
    QVERIFY(main.lblStatus->isVisible());
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Paused"));
    QVERIFY(!main.Picture1->isVisible());
    const qint64 paused = QFileInfo(path).size();
    // The server saw the connection closed before its answer ended: nothing more of it can land.
    QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient, 1, 5000);
    QCOMPARE(QFileInfo(path).size(), paused);
    // ReceivedPos counts from one and points at the next byte to receive: with 25000 bytes on disk
    // it is 25001.
    QCOMPARE(c.ReceivedPos, paused + 1);

    // The same button that paused now continues.
    QTest::mouseClick(main.Command2, Qt::LeftButton);
    QVERIFY(main.Picture1->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 5000);
    QCOMPARE(server.requests.size(), 2);
    // Range offsets count from zero, so the first missing byte has the file's size as its offset:
    // 25000 bytes on disk ask for "bytes=25000-". Sending ReceivedPos unchanged would skip a byte.
    QVERIFY(server.requests[1].contains("\r\nRange: bytes=" + QByteArray::number(paused) + "-\r\n"));
    QCOMPARE(readFile(path), body);
    QVERIFY(m_services->messages.log.isEmpty());
}

void TestMain::stopAbortsAndResets()
{
    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = pattern(100000, 3);
    server.setReply(slowReply(body));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("s.bin"));
    startDownload(main, server.url(QStringLiteral("/s.bin")), path);
    QTRY_VERIFY_WITH_TIMEOUT(main.transfer().counters().ReceivedPos > 1000, 5000);
    QTest::mouseClick(main.Command3, Qt::LeftButton);
    // A failed QCOMPARE returns from the test, so log[0] below is read only when there is an
    // entry.
    QCOMPARE(m_services->messages.log.size(), 1);
    QCOMPARE(m_services->messages.log[0].text, QStringLiteral("Transfer Aborted!"));
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Aborted"));
    QCOMPARE(m_services->messages.log[0].icon, QMessageBox::Warning);
    const TransferCounters &c = main.transfer().counters();
    QCOMPARE(m_services->winsock.State(), 0);
    // Unlike a pause, which keeps its position for continuing, stopping clears the sizes and the
    // header text.
    QCOMPARE(c.TotalSize, 0);
    QCOMPARE(c.ReceivedPos, 0);
    QVERIFY(c.HeaderText.isEmpty());
    QVERIFY(main.Command1->isEnabled());
    // What was written stays, and is the start of the body.
    const QByteArray kept = readFile(path);
    // An empty file would also equal the first zero bytes of the body, so the next comparison
    // proves something only together with this check.
    QVERIFY(!kept.isEmpty());
    QCOMPARE(kept, body.left(kept.size()));
}

void TestMain::pauseBeforeHeaderDoesNothing()
{
    ScriptedServer server;
    QVERIFY(server.start());
    // No data and a connection left open: the server takes the request and never answers.
    server.setReply(ScriptedServer::Reply{{}, ScriptedServer::End::StayOpen});
    Main main(m_services->services());
    main.show();
    startDownload(main, server.url(QStringLiteral("/n.bin")), m_dir->filePath(QStringLiteral("n.bin")));
    // Once the request has arrived the connection is certainly up, so the pause meets a transfer
    // that lacks only its header.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 5000);
    QTest::mouseClick(main.Command2, Qt::LeftButton);
    QVERIFY(m_services->winsock.State() != 0);
    QVERIFY(!main.lblStatus->isVisible());
    // Stop still ends a connection that never answers.
    QTest::mouseClick(main.Command3, Qt::LeftButton);
    QCOMPARE(m_services->winsock.State(), 0);
    // The single message comes from stopping; the ignored pause must not have logged one.
    QCOMPARE(m_services->messages.log.size(), 1);
}

void TestMain::showHeaderToggles()
{
    Main main(m_services->services());
    main.show();
    QCOMPARE(main.heightTwips(), Main::CompactHeight);
    // At the compact height the buttons are whole and the header view is below the window.
    const int visible = main.centralWidget()->height();
    // bottom() is the last pixel row inside a widget, so a strict "less than" keeps the whole
    // button in view, while a top equal to the visible height is already out of view.
    QVERIFY(main.Command1->geometry().bottom() < visible);
    QVERIFY(main.Frame2->geometry().top() >= visible);
    main.showheader->trigger();
    QCOMPARE(main.heightTwips(), Main::HeaderHeight);
    QVERIFY(main.Frame2->geometry().bottom() < main.centralWidget()->height());
    main.showheader->trigger();
    QCOMPARE(main.heightTwips(), Main::CompactHeight);
    // This height is neither of the two the toggle sets. From there the action must still go to
    // HeaderHeight, not add to or take from the current height.
    main.resize(main.width(), main.height() + 37);
    main.showheader->trigger();
    QCOMPARE(main.heightTwips(), Main::HeaderHeight);
}

void TestMain::downloadDuringTransferKeepsOldBytesOut()
{
    ScriptedServer server;
    QVERIFY(server.start());
    // The two bodies differ in both pattern and length, so a piece of the old one in the new file
    // would show in the final comparison.
    const QByteArray oldBody = pattern(100000, 5), newBody = pattern(50000, 6);
    server.setResponder([&](const QByteArray &request) {
        // The space after the path makes this match "/old" alone and not a longer path. At 100
        // pieces of 1000 bytes, 50 ms apart, the old answer is still under way when the new
        // download starts.
        if (request.startsWith("GET /old "))
            return slowReply(oldBody, 100, 50);
        return ScriptedServer::whole(ScriptedServer::response200(newBody));
    });
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("same.bin"));
    startDownload(main, server.url(QStringLiteral("/old")), path);
    QTRY_VERIFY_WITH_TIMEOUT(main.transfer().counters().ReceivedPos > 1000, 5000);
    // The second download uses the same path, and with the first file removed it starts where none
    // exists.
    QFile::remove(path);
    startDownload(main, server.url(QStringLiteral("/new")), path);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 5000);
    // The old connection was dropped before its answer ended: none of its pieces can follow.
    QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient, 1, 5000);
    QCOMPARE(readFile(path), newBody);
}

// Each row gives the raw answer, the title of the expected message and a piece of text that must
// occur in it.
void TestMain::engineFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("needle");
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!")
                         << "Download Failed" << "HTTP/1.1 404 Not Found";
    // The escape \x02 ends before the "g", which is no hex digit. A letter from a to f there would
    // be taken into the escape and change the bytes. This answer has the blank line that ends a
    // header, but no status line.
    QTest::newRow("not http") << QByteArray("\x01\x02garbage\r\n\r\nmore") << "Download Failed"
                              << "not an HTTP response";
    // Ends in the middle of a header name, so the blank line that completes the header never
    // comes.
    QTest::newRow("closed early") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << "Download Failed"
                                  << "without a complete answer";
}

void TestMain::engineFailuresAreReported()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, title);
    QFETCH(QString, needle);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole(reply));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("e.bin"));
    startDownload(main, server.url(QStringLiteral("/e.bin")), path);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, 5000);
    QCOMPARE(m_services->messages.log[0].title, title);
    QVERIFY2(m_services->messages.log[0].text.contains(needle), qPrintable(m_services->messages.log[0].text));
    // No answer here may leave a file behind, not even the 404, which carries a three byte body.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(main.transfer().state(), Transfer::State::Failed);
    QCOMPARE(m_services->winsock.State(), 0);
}

void TestMain::invalidUrlIsRefused()
{
    Main main(m_services->services());
    main.show();
    // Holds a space and a line break; put into a request unchanged, the line break would begin a
    // header line of its own.
    main.Text1->setText(QStringLiteral("http://h/a b\r\nX-Evil: 1"));
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    QCOMPARE(m_services->messages.log.size(), 1);
    // Along with the one message, this shows that the address is turned down before the user is
    // asked where to save.
    QVERIFY(!main.saveDialog());
}

void TestMain::continueWithFileGoneStaysPaused()
{
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(slowReply(pattern(100000, 7)));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("g.bin"));
    startDownload(main, server.url(QStringLiteral("/g.bin")), path);
    const TransferCounters &c = main.transfer().counters();
    QTRY_VERIFY_WITH_TIMEOUT(c.TotalSize > 0 && c.ReceivedPos > 1000, 5000);
    QTest::mouseClick(main.Command2, Qt::LeftButton);
    // With the file gone there is nothing to append to, so the next click can't continue from the
    // paused position.
    QVERIFY(QFile::remove(path));
    QTest::mouseClick(main.Command2, Qt::LeftButton);
    QCOMPARE(m_services->messages.log.size(), 1);
    QVERIFY(m_services->messages.log[0].text.contains(path));
    QCOMPARE(m_services->winsock.State(), 0);
    QCOMPARE(main.lblStatus->text(), QStringLiteral("Download Paused"));
    QVERIFY(!QFile::exists(path));
    // Still only the first request: the missing file is noticed before the server is asked for the
    // rest, and the checks above show the window still paused with no new file made.
    QCOMPARE(server.requests.size(), 1);
}

void TestMain::runOpensTheFile()
{
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::whole(ScriptedServer::response200("run me")));
    Main main(m_services->services());
    main.show();
    // The spaces and semicolon would split this name into several commands if it passed through a
    // shell; the whole path has to come out as one file URL.
    const QString path = m_dir->filePath(QStringLiteral("a file; rm -rf x.bin"));
    startDownload(main, server.url(QStringLiteral("/x.bin")), path);
    QTRY_VERIFY_WITH_TIMEOUT(main.cmdRun->isEnabled(), 5000);
    main.cmdRun_Click();
    main.QuorvelOnWeb_Click();
    // Entries stand in the order of the two calls: the downloaded file first, then the web
    // address, of which only the scheme is checked.
    QCOMPARE(m_services->desktop.opened.size(), 2);
    QCOMPARE(m_services->desktop.opened[0], QUrl::fromLocalFile(path));
    QCOMPARE(m_services->desktop.opened[1].scheme(), QStringLiteral("http"));
}

void TestMain::enterPressesFocusedButton()
{
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(ScriptedServer::Reply{{}, ScriptedServer::End::StayOpen});
    Main main(m_services->services());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Command3 has the focus when the window opens, before anything is clicked.
    QCOMPARE(QApplication::focusWidget(), main.Command3);
    startDownload(main, server.url(QStringLiteral("/k.bin")), m_dir->filePath(QStringLiteral("k.bin")));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 5000);
    // Starting the download goes through the save dialog, so the main window is made active again
    // before keys are sent to it.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.Command3->setFocus();
    // The abort message that follows shows that Return acted on the focused button and not on
    // another one.
    QTest::keyClick(main.Command3, Qt::Key_Return);
    QCOMPARE(m_services->messages.log.size(), 1);
    QCOMPARE(m_services->messages.log[0].text, QStringLiteral("Transfer Aborted!"));
    // Alt+D is Download's mnemonic.
    QTest::keyClick(&main, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(main.saveDialog());
}

QTEST_MAIN(TestMain)
#include "tst_main.moc"

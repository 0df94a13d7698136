/*
 * Hands a link to the main window as the browser would, accepts the save dialog and inspects the
 * request that a scripted server receives. Some rows first close the dialog and type a URL into
 * the box, to see whether the browser's name, cookies and referrer still apply to what is
 * downloaded.
 */
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/BrowserHandover.h"
#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"

// A link the browser handed over, in the window: the browser's name for the file is proposed,
// and its referrer and cookies go with the download while the URL box holds the link.
class TestBrowserWindow : public QObject
{
    Q_OBJECT
private slots:
    void handedLink_data();
    void handedLink();
};

namespace {

// Gives the value of the first line that starts with the name, case included. Splitting at the
// line feed leaves a carriage return, which trimmed() removes. A missing field gives an empty
// array, which is how the test sees that no cookie was sent.
QByteArray fieldOf(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n')) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
    }
    return {};
}

}

void TestBrowserWindow::handedLink_data()
{
    QTest::addColumn<QString>("handedName");
    QTest::addColumn<QString>("typed");     // the path typed into the URL box before Download; empty: none
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<bool>("carried");      // the request has the browser's Cookie and Referer

    QTest::newRow("as handed") << "report-42.pdf" << "" << "report-42.pdf" << true;
    // The proposal falls back to the last part of the URL's path, without its query.
    QTest::newRow("without a name from the browser") << "" << "" << "download.php" << true;
    QTest::newRow("the same link typed again") << "report-42.pdf" << "/download.php?id=42" << "report-42.pdf"
                                               << true;
    QTest::newRow("another link typed in its place") << "report-42.pdf" << "/other.zip" << "other.zip" << false;
}

void TestBrowserWindow::handedLink()
{
    QFETCH(QString, handedName);
    QFETCH(QString, typed);
    QFETCH(bool, carried);

    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(ScriptedServer::fileResponder("the file"));
    QTemporaryDir dir;
    TestServices services;
    Main main(services.services());
    main.show();

    BrowserHandover handover;
    handover.url = server.url(QStringLiteral("/download.php?id=42"));
    handover.referrer = QStringLiteral("http://shop.example/account");
    handover.fileName = handedName;
    handover.cookie = "session=abc";
    main.takeBrowserLink(handover);
    QCOMPARE(main.Text1->text(), handover.url);
    QVERIFY(main.saveDialog());
    // The old dialog must be gone before Command1_Click(), or the check after it could pass on the
    // dialog that was just closed.
    if (!typed.isEmpty()) {
        main.saveDialog()->close();
        QTRY_VERIFY(!main.saveDialog());
        main.Text1->setText(server.url(typed));
        main.Command1_Click();
        QVERIFY(main.saveDialog());
    }
    QTEST(QFileInfo(main.saveDialog()->FilePath->text()).fileName(), "proposed");
    // Replaced only after the proposal was checked, so that the download lands in the temporary
    // directory.
    main.saveDialog()->FilePath->setText(dir.filePath(QStringLiteral("saved")));
    QTest::mouseClick(main.saveDialog()->Command1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Completed, 10000);

    QCOMPARE(server.requests.size(), 1);
    const QByteArray request = server.requests.first();
    QCOMPARE(fieldOf(request, "Cookie"), carried ? QByteArray("session=abc") : QByteArray());
    // Without the browser's referrer the field is still sent, holding the server's host name.
    QCOMPARE(fieldOf(request, "Referer"),
             carried ? QByteArray("http://shop.example/account") : server.hostName().toLatin1());
}

QTEST_MAIN(TestBrowserWindow)
#include "tst_browserwindow.moc"

/*
 * Tests the main window through the drop events and accessibility interfaces that Qt offers the
 * desktop. The three tests build a Main on fresh TestServices, show it and wait until it is
 * exposed before they read results. The drop test feeds a table row through mime() and drop(),
 * then compares the URL box and shows that no transfer began. The naming test puts a text into a
 * control and asks the accessible interface for it, and the progress test does the same with drawn
 * percentages.
 */
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <map>
#include <memory>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestServices.h"
#include "progress/DrawProgress.h"
#include "progress/PictureBox.h"

// The main window as the desktop sees it: what a drop does, what a screen reader hears.
class TestDesktopWindow : public QObject
{
    Q_OBJECT
private slots:
    void dropFillsTheUrlBox_data();
    void dropFillsTheUrlBox();
    void controlsAreNamed_data();
    void controlsAreNamed();
    void progressBarReportsItsValue();
};

namespace {

// The caller owns the result. Drop events merely point at their mime data, so it has to outlive
// both events that drop() sends.
QMimeData *mime(const QString &format, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(format, bytes);
    return data;
}

// Drags the data over the widget and drops it there; whether the drop was taken.
bool drop(QWidget *target, QMimeData *data)
{
    const QPoint at = target->rect().center();
    // Qt offers the enter event to the target and then to its parents until one takes it, so a
    // drop aimed at a child can be handled by the window around it.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A real drag delivers no drop after a refused enter, so a refusal here counts as the drop not
    // being taken.
    if (!enter.isAccepted())
        return false;
    // The drop carries the action settled during the enter event, as it would at the end of a real
    // drag.
    QDropEvent dropped(QPointF(at), enter.dropAction(), data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

}

void TestDesktopWindow::dropFillsTheUrlBox_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onUrlBox");  // dropped on the box rather than elsewhere on the window
    QTest::addColumn<QString>("expected");  // the box's text after the drop; empty: refused, unchanged

    const QString uriList = QStringLiteral("text/uri-list");
    const QString text = QStringLiteral("text/plain");
    // The %20 has to reach the box still encoded; a decoded space would give a different address.
    QTest::newRow("link from a browser") << uriList << QByteArray("http://example.org/a%20b.iso\r\n") << false
                                         << "http://example.org/a%20b.iso";
    QTest::newRow("link on the box replaces its text") << uriList << QByteArray("https://example.org/x.zip\r\n")
                                                       << true << "https://example.org/x.zip";
    // In a URI list a line starting with # is a comment, so the first link is on the second line
    // here.
    QTest::newRow("first of several links") << uriList
                                            << QByteArray("# comment\r\nhttp://a.example/1\r\nhttp://b.example/2\r\n")
                                            << false << "http://a.example/1";
    QTest::newRow("plain text") << text << QByteArray("  http://example.org/file.tar.gz \n") << false
                                << "http://example.org/file.tar.gz";
    // Plain text needs no scheme to be taken, unlike the sentence in the next row, whose inner
    // spaces rule it out.
    QTest::newRow("plain text on the box") << text << QByteArray("example.org/file") << true << "example.org/file";
    // Dropped on the box itself, where a plain line edit would insert the words at the cursor. The
    // box must refuse them instead.
    QTest::newRow("a sentence") << text << QByteArray("see http://example.org/ for it") << true << "";
    QTest::newRow("several lines") << text << QByteArray("http://a.example/1\nhttp://b.example/2") << false << "";
    QTest::newRow("a local file") << uriList << QByteArray("file:///home/user/notes.txt\r\n") << false << "";
    QTest::newRow("nothing") << text << QByteArray("   ") << false << "";
    QTest::newRow("an image") << QStringLiteral("image/png") << QByteArray("\x89PNG") << false << "";
}

void TestDesktopWindow::dropFillsTheUrlBox()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onUrlBox);
    QFETCH(QString, expected);
    ScriptedServer server;
    QVERIFY(server.start());

    TestServices services;
    Main window(services.services());
    // A known text shows whether a refused drop left the box alone. It points at the local server,
    // so a transfer begun by mistake would show up in its requests.
    window.Text1->setText(server.url(QStringLiteral("/before.bin")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString before = window.Text1->text();
    std::unique_ptr<QMimeData> data(mime(format, bytes));
    // The cast gives both arms of the conditional the common type QWidget pointer.
    QWidget *target = onUrlBox ? static_cast<QWidget *>(window.Text1) : window.Frame1;

    QCOMPARE(drop(target, data.get()), !expected.isEmpty());
    QCOMPARE(window.Text1->text(), expected.isEmpty() ? before : expected);
    // Nothing starts until Download is pressed.
    QVERIFY(!window.saveDialog());
    // Connect() lifts State above 0 at once, until the connection has ended: 0 once the drop's
    // events have run, with no request seen, proves none was asked for.
    QCoreApplication::processEvents();
    QCOMPARE(services.winsock.State(), int(Winsock::sckClosed));
    QCOMPARE(window.transfer().state(), Transfer::State::Idle);
    QVERIFY(server.requests.isEmpty());
}

void TestDesktopWindow::controlsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("value");  // as the control shows it

    QTest::newRow("URL box") << "Text1" << "URL" << QAccessible::EditableText << "http://example.org/x.iso";
    QTest::newRow("total size") << "lblSize" << "Total size" << QAccessible::StaticText << "1.5 MB";
    QTest::newRow("received size") << "lblRecieve" << "Received size" << QAccessible::StaticText << "512 KB";
    QTest::newRow("speed") << "lblSpeed" << "Speed" << QAccessible::StaticText << "12.5 KB/s";
    QTest::newRow("time remaining") << "lblRemaining" << "Time remaining" << QAccessible::StaticText << "00:01:10";
    QTest::newRow("elapsed time") << "lblElapsed" << "Elapsed time" << QAccessible::StaticText << "00:00:05";
    QTest::newRow("header") << "txtHead" << "Response header" << QAccessible::EditableText << "HTTP/1.1 200 OK";
    // No progress is drawn in this test, so 0% is what a bar reports before its first drawing.
    QTest::newRow("progress") << "Picture1" << "Progress" << QAccessible::ProgressBar << "0%";
    // The empty value skips the value and text checks, leaving name and role.
    QTest::newRow("Download") << "Command1" << "Download" << QAccessible::Button << "";
}

void TestDesktopWindow::controlsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    TestServices services;
    Main window(services.services());
    // The table names controls by string because the window does not exist yet when the rows are
    // made. A new row needs an entry here too, since at() throws for an unknown key.
    const std::map<QString, QWidget *> controls{
        {"Text1", window.Text1}, {"lblSize", window.lblSize}, {"lblRecieve", window.lblRecieve},
        {"lblSpeed", window.lblSpeed}, {"lblRemaining", window.lblRemaining}, {"lblElapsed", window.lblElapsed},
        {"txtHead", window.txtHead}, {"Picture1", window.Picture1}, {"Command1", window.Command1}};
    QWidget *widget = controls.at(control);
    QVERIFY(widget);
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(value);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
        text->setPlainText(value);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    // QTEST compares with the named column of the current row, which is why name and role are not
    // fetched above.
    QTEST(iface->text(QAccessible::Name), "name");
    QTEST(iface->role(), "role");
    if (!value.isEmpty()) {
        QCOMPARE(iface->text(QAccessible::Value), value);
        // A reader takes the words from the text interface where there is one.
        if (QAccessibleTextInterface *text = iface->textInterface())
            QCOMPARE(text->text(0, text->characterCount()), value);
    }
}

void TestDesktopWindow::progressBarReportsItsValue()
{
    TestServices services;
    Main window(services.services());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window.Picture1);
    QVERIFY(iface);
    QAccessibleValueInterface *value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    // The sequence ends by going from 100 back to 0, so the value has to follow downwards as well.
    // The interfaces were obtained before the loop, so they must report the current value and not
    // one captured earlier; 37 reads as "37%".
    for (int percent : {37, 100, 0}) {
        PROBas::DrawProgress(*window.Picture1, percent);
        QCOMPARE(value->currentValue().toInt(), percent);
        QCOMPARE(iface->text(QAccessible::Value), QString::number(percent) + QLatin1Char('%'));
    }
}

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktopwindow.moc"

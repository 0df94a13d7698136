// The real message boxes: each opens modal to its window and returns at once, with no loop of its
// own; what follows runs once the user has answered, with the answer given, and not at all when the
// window went first.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "platform/gui/Messages.h"

namespace {

// The box that opened over the window, once it is there.
QMessageBox *openBox(QWidget &window)
{
    QMessageBox *box = nullptr;
    [&] { QTRY_VERIFY((box = window.findChild<QMessageBox *>()) && box->isVisible()); }();
    return box;
}

}

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    void message();
    void question_data();
    void question();
    void windowGoneFirst_data();
    void windowGoneFirst();
};

void TestMessages::message()
{
    QMainWindow window;
    window.show();
    Messages messages;
    int closed = 0;
    messages.show(&window, QStringLiteral("<b>Transfer Aborted!</b>"), QStringLiteral("Aborted"),
                  QMessageBox::Warning, [&] { ++closed; });
    // Back before the answer: the caller's handler has ended.
    QCOMPARE(closed, 0);
    QMessageBox *box = openBox(window);
    QVERIFY(box);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Aborted"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->text(), QStringLiteral("<b>Transfer Aborted!</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
    QCoreApplication::processEvents();
    QCOMPARE(closed, 0);

    QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    QCOMPARE(closed, 1);
    QTRY_VERIFY(!window.findChild<QMessageBox *>());
    QCOMPARE(closed, 1);

    // No title: the application's name.
    messages.show(&window, QStringLiteral("System Information Is Unavailable At This Time"));
    box = openBox(window);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QApplication::applicationDisplayName());
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!window.findChild<QMessageBox *>());
}

void TestMessages::question_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter: the first answer") << "enter" << true;
    QTest::newRow("Escape: the second") << "escape" << false;
    QTest::newRow("the first clicked") << "accept" << true;
    QTest::newRow("the second clicked") << "reject" << false;
}

void TestMessages::question()
{
    QFETCH(QString, how);
    QFETCH(bool, answer);
    QMainWindow window;
    window.show();
    Messages messages;
    QList<bool> answers;
    messages.ask(&window,
                 {QStringLiteral("Download it again?"), QString(), QStringLiteral("Download Again"),
                  QStringLiteral("Keep the Part")},
                 [&](bool yes) { answers.append(yes); });
    QVERIFY(answers.isEmpty());
    QMessageBox *box = openBox(window);
    QVERIFY(box);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->windowTitle(), QApplication::applicationDisplayName());
    QCOMPARE(box->icon(), QMessageBox::Question);
    const QList<QAbstractButton *> buttons = box->buttons();
    QCOMPARE(buttons.size(), 2);
    QPushButton *accept = nullptr;
    QPushButton *reject = nullptr;
    for (QAbstractButton *b : buttons) {
        if (b->text() == QLatin1String("Download Again"))
            accept = qobject_cast<QPushButton *>(b);
        else if (b->text() == QLatin1String("Keep the Part"))
            reject = qobject_cast<QPushButton *>(b);
    }
    QVERIFY(accept && reject);
    QCOMPARE(box->defaultButton(), accept);
    QCOMPARE(box->escapeButton(), reject);

    if (how == QLatin1String("enter"))
        QTest::keyClick(box, Qt::Key_Return);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(box, Qt::Key_Escape);
    else
        QTest::mouseClick(how == QLatin1String("accept") ? accept : reject, Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<QMessageBox *>());
    QCOMPARE(answers, QList<bool>{answer});
}

void TestMessages::windowGoneFirst_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

// A window that goes with its box open (the program ends, or the window owning the box is
// closed): nothing of what would follow runs over what is gone.
void TestMessages::windowGoneFirst()
{
    QFETCH(bool, question);
    auto *window = new QMainWindow;
    window->show();
    Messages messages;
    int followed = 0;
    if (question)
        messages.ask(window, {QStringLiteral("?"), QString(), QStringLiteral("Yes"), QStringLiteral("No")},
                     [&](bool) { ++followed; });
    else
        messages.show(window, QStringLiteral("!"), QString(), QMessageBox::Warning, [&] { ++followed; });
    QPointer<QMessageBox> box = openBox(*window);
    QVERIFY(box);
    delete window;
    QVERIFY(!box);
    QCoreApplication::processEvents();
    QCOMPARE(followed, 0);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"

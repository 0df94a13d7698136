// The main window resized and used from the keys: what grows with it, what stays, where the
// keys go; and the save dialog's path box where the path is wider than the box.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "app/Main.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"
#include "progress/PictureBox.h"

class TestWindowLayout : public QObject
{
    Q_OBJECT
private slots:
    void growsWithTheWindow_data();
    void growsWithTheWindow();
    void headerViewTakesKeysOnlyWhileShown();
    void altFOpensTheFileMenu();
    void pathBoxShowsTheStartOfALongPath();
};

void TestWindowLayout::growsWithTheWindow_data()
{
    QTest::addColumn<int>("wider");
    QTest::addColumn<int>("taller");  // past the header height
    QTest::newRow("wider") << 300 << 0;
    QTest::newRow("wider and taller") << 240 << 200;
    QTest::newRow("taller") << 0 << 150;
}

// The URL box, the progress frame with its bar and the header view take the room; Download and
// Run keep their places, Pause and Stop stay at the right edge; the fitted size is the least.
void TestWindowLayout::growsWithTheWindow()
{
    QFETCH(int, wider);
    QFETCH(int, taller);
    TestServices services;
    Main main(services.services());
    main.show();
    main.showheader->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QSize fitted = main.size();
    const QList<QWidget *> widening{main.Text1, main.Frame1, main.Picture1, main.lblStatus, main.Frame2, main.txtHead};
    const QList<QWidget *> staying{main.Command1, main.cmdRun, main.Label1, main.Label2, main.lblSize};
    const QList<QWidget *> rightEdge{main.Command2, main.Command3};
    QList<QRect> before;
    for (QWidget *w : widening + staying + rightEdge)
        before.append(w->geometry());

    main.resize(fitted + QSize(wider, taller));
    QTRY_COMPARE(main.centralWidget()->width(), fitted.width() + wider);
    qsizetype i = 0;
    for (QWidget *w : widening) {
        const QRect was = before.at(i++);
        QCOMPARE(w->x(), was.x());
        QCOMPARE(w->width(), was.width() + wider);
        const bool header = w == main.Frame2 || w == main.txtHead;
        QCOMPARE(w->height(), was.height() + (header ? taller : 0));
    }
    for (QWidget *w : staying)
        QCOMPARE(w->geometry(), before.at(i++));
    for (QWidget *w : rightEdge)
        QCOMPARE(w->geometry(), before.at(i++).translated(wider, 0));
    QVERIFY(main.Frame2->geometry().bottom() < main.centralWidget()->height());
    // The header shows: Show Header makes the window compact, and shows it again at its height.
    if (taller > 0) {
        main.showheader->trigger();
        QCOMPARE(main.heightTwips(), Main::CompactHeight);
        main.showheader->trigger();
        QCOMPARE(main.heightTwips(), Main::HeaderHeight);
        main.resize(fitted + QSize(wider, taller));
    }

    // Back to the least, and never below it.
    main.resize(100, 100);
    QTRY_COMPARE(main.size(), fitted.boundedTo(main.size()).expandedTo(main.minimumSize()));
    QCOMPARE(main.width(), fitted.width());
    i = 0;
    for (QWidget *w : widening + staying + rightEdge) {
        if (w == main.Frame2 || w == main.txtHead)
            QCOMPARE(w->width(), before.at(i).width());
        else
            QCOMPARE(w->geometry(), before.at(i));
        ++i;
    }
}

// Below the compact window the header view is out of sight: Tab passes it by. Shown, it takes
// the keys, keeps its text and gives Tab on to the next control; a long header scrolls.
void TestWindowLayout::headerViewTakesKeysOnlyWhileShown()
{
    TestServices services;
    Main main(services.services());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != main.txtHead);
    }
    main.showheader->trigger();
    const QString text = QStringLiteral("HTTP/1.1 200 OK\n") + QStringLiteral("X-Line: more\n").repeated(60);
    main.txtHead->setPlainText(text);
    main.Text1->setFocus();
    QTest::keyClick(main.Text1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), main.txtHead);
    QTest::keyClicks(main.txtHead, QStringLiteral("typed"));
    QTest::keyClick(main.txtHead, Qt::Key_Tab);
    QCOMPARE(main.txtHead->toPlainText(), text);
    QCOMPARE(QApplication::focusWidget(), main.Command2);
    QTRY_VERIFY(main.txtHead->verticalScrollBar()->isVisible());
    main.showheader->trigger();
    QCOMPARE(main.txtHead->focusPolicy(), Qt::NoFocus);
}

// The frame's caption shares the menu's letter; the menu comes first, at every press.
void TestWindowLayout::altFOpensTheFileMenu()
{
    TestServices services;
    Main main(services.services());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY2(main.mnuFile->isVisible(), qPrintable(QStringLiteral("press %1").arg(press + 1)));
        main.mnuFile->close();
        QTRY_VERIFY(!main.mnuFile->isVisible());
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }
}

void TestWindowLayout::pathBoxShowsTheStartOfALongPath()
{
    TestServices services;
    Main main(services.services());
    main.show();
    main.Text1->setText(QStringLiteral("http://h/") + QString(200, QLatin1Char('n')) + QStringLiteral(".bin"));
    main.Command1_Click();
    frmSave *save = main.saveDialog();
    QVERIFY(save);
    QVERIFY(QTest::qWaitForWindowActive(save));
    QVERIFY(save->FilePath->text().endsWith(QStringLiteral("nnn.bin")));
    QVERIFY(save->FilePath->fontMetrics().horizontalAdvance(save->FilePath->text()) > save->FilePath->width());
    // Proposed while the folder list has the keys: the folders show.
    QCOMPARE(save->FilePath->cursorPosition(), 0);
    // Typing: the end, where the keys go.
    save->FilePath->setFocus();
    save->FilePath->end(false);
    QTest::keyClicks(save->FilePath, QStringLiteral("x"));
    QVERIFY(save->FilePath->text().endsWith(QStringLiteral(".binx")));
    QCOMPARE(save->FilePath->cursorPosition(), save->FilePath->text().size());
    // The keys elsewhere: the start again.
    save->Dir1->setFocus();
    QCOMPARE(save->FilePath->cursorPosition(), 0);
}

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"

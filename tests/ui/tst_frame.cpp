#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "platform/gui/Frame.h"

// A frame repainted in part, as the progress values repaint it, shows what a group box painted
// whole shows.
class TestFrame : public QObject
{
    Q_OBJECT
private slots:
    void partialRepaintLooksWhole_data();
    void partialRepaintLooksWhole();
};

namespace {

struct Window
{
    explicit Window(QGroupBox *box)
        : frame(box)
        , value(new QLabel(QStringLiteral("1.00 MB"), box))
    {
        frame->setParent(&window);
        (new QVBoxLayout(frame))->addWidget(value);
        (new QVBoxLayout(&window))->addWidget(frame);
        window.resize(320, 120);
    }
    QWidget window;
    QGroupBox *frame;
    QLabel *value;
};

}

void TestFrame::partialRepaintLooksWhole_data()
{
    QTest::addColumn<bool>("caption");
    QTest::addColumn<int>("changes");
    QTest::newRow("a value inside changes") << false << 1;
    // The later repaints show the border from the picture the first one drew.
    QTest::newRow("a value inside changes again and again") << false << 3;
    QTest::newRow("the caption changes") << true << 1;
}

void TestFrame::partialRepaintLooksWhole()
{
    QFETCH(bool, caption);
    QFETCH(int, changes);
    const QString title = QStringLiteral("&File Download Progress");
    Window tested(new Frame(title));
    tested.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tested.window));
    QCoreApplication::processEvents();

    Window plain(new QGroupBox(title));
    for (int i = 1; i <= changes; ++i) {
        for (Window *w : {&tested, &plain}) {
            if (caption)
                w->frame->setTitle(QStringLiteral("&Other Caption"));
            else
                w->value->setText(QStringLiteral("52.%1 MB").arg(i));
        }
        QCoreApplication::processEvents();
    }
    // The screen holds what the frame repainted in part; the plain group box is painted whole.
    const QImage shown = tested.window.screen()->grabWindow(tested.window.winId()).toImage();
    const QImage whole = plain.window.grab().toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "platform/gui/PaintPacer.h"

// A paced window repaints later, never less: the screen ends up with the last change.
class TestPaintPacer : public QObject
{
    Q_OBJECT
private slots:
    void lastChangeIsPainted();
    void heldBackRepaintIsReleasedOnce();
};

namespace {

// Remembers the text each paint of the label drew.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QLabel *label)
        : m_label(label)
    {
        label->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            painted += m_label->text();
        return false;
    }

private:
    QLabel *m_label;
};

// Counts the window's update requests, the ones the pacer holds back included.
class RequestCount : public QObject
{
public:
    int requests = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++requests;
        return false;
    }
};

// A shown window with one label, its repaints paced.
struct PacedWindow {
    PacedWindow()
    {
        label->resize(100, 20);
        new PaintPacer(&window);
        window.show();
    }
    QWidget window;
    QLabel *label = new QLabel(QStringLiteral("0"), &window);
};

}

void TestPaintPacer::lastChangeIsPainted()
{
    PacedWindow paced;
    QVERIFY(QTest::qWaitForWindowExposed(&paced.window));
    PaintLog log(paced.label);
    // Changes far closer together than a frame, each with a turn of the event loop between.
    for (int i = 1; i <= 50; ++i) {
        paced.label->setText(QString::number(i));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(log.painted.value(log.painted.size() - 1), QStringLiteral("50"));
}

// The request the pacer sends at the end of a frame is let through: held back again, it was sent
// again and again with no wait while the milliseconds since the paint still read the frame's.
void TestPaintPacer::heldBackRepaintIsReleasedOnce()
{
    PacedWindow paced;
    QVERIFY(QTest::qWaitForWindowExposed(&paced.window));
    PaintLog log(paced.label);
    RequestCount count;  // installed after the pacer, so it sees what the pacer holds back
    paced.window.installEventFilter(&count);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; clock.elapsed() < 200; ++i) {
        paced.label->setText(QString::number(i));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(!log.painted.isEmpty());
    // Each repaint: the window's own request, held back, and the one sent at the frame's end.
    QVERIFY2(count.requests <= 2 * log.painted.size() + 2,
             qPrintable(QStringLiteral("%1 requests for %2 repaints").arg(count.requests).arg(log.painted.size())));
}

QTEST_MAIN(TestPaintPacer)
#include "tst_paintpacer.moc"

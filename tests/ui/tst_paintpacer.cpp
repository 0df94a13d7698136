#include <QLabel>
#include <QTest>

#include "platform/gui/PaintPacer.h"

// A paced window repaints later, never less: the screen ends up with the last change.
class TestPaintPacer : public QObject
{
    Q_OBJECT
private slots:
    void lastChangeIsPainted();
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

}

void TestPaintPacer::lastChangeIsPainted()
{
    QWidget window;
    auto *label = new QLabel(QStringLiteral("0"), &window);
    label->resize(100, 20);
    new PaintPacer(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintLog log(label);
    // Changes far closer together than a frame, each with a turn of the event loop between.
    for (int i = 1; i <= 50; ++i) {
        label->setText(QString::number(i));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(log.painted.value(log.painted.size() - 1), QStringLiteral("50"));
}

QTEST_MAIN(TestPaintPacer)
#include "tst_paintpacer.moc"

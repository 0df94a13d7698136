#include "platform/gui/PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

PaintPacer::PaintPacer(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_deferred.setSingleShot(true);
    m_deferred.setTimerType(Qt::PreciseTimer);
    connect(&m_deferred, &QTimer::timeout, this, [this] {
        // Let through unasked: the frame's rest has passed, though the milliseconds read since
        // the paint may still say it has not, and holding it back again would turn the loop
        // with zero timeouts until they do.
        m_releasing = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window, &request);
        m_releasing = false;
    });
    window->installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    // The window asks for no further request while one is pending, so holding this one back
    // holds back every repaint until the deferred request is sent.
    // Read once: a second reading may have passed the frame, and a negative interval would
    // start no timer and drop the held-back repaint.
    const qint64 sincePaint = m_sincePaint.isValid() ? m_sincePaint.elapsed() : FrameMs + 1;
    if (!m_releasing && sincePaint <= FrameMs) {
        if (!m_deferred.isActive())
            m_deferred.start(int(FrameMs - sincePaint));
        return true;
    }
    m_deferred.stop();
    m_sincePaint.start();
    return false;
}

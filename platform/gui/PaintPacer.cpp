#include "platform/gui/PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

PaintPacer::PaintPacer(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_deferred.setSingleShot(true);
    // Never early, so that the request it sends is let through.
    m_deferred.setTimerType(Qt::PreciseTimer);
    connect(&m_deferred, &QTimer::timeout, this, [this] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window, &request);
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
    if (sincePaint <= FrameMs) {
        if (!m_deferred.isActive())
            m_deferred.start(int(FrameMs - sincePaint));
        return true;
    }
    m_deferred.stop();
    m_sincePaint.start();
    return false;
}

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Lets a window repaint at most once a frame. The main window's progress values change on every
// fast tick, and without this it repainted up to a thousand times a second, far more often than
// a screen shows. A repaint asked for sooner waits for the rest of the frame; none is dropped.
class PaintPacer : public QObject
{
public:
    static constexpr int FrameMs = 16;

    // Paces the window's repaints for as long as the window lives.
    explicit PaintPacer(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QElapsedTimer m_sincePaint;
    QTimer m_deferred;
    bool m_releasing = false;  // the deferred request is being sent
};

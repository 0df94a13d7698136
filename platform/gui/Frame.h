#pragma once

#include <QGroupBox>
#include <QPixmap>

// A frame control: a group box that leaves its caption out of repaints that do not reach it and
// shows its border from a picture drawn once. The progress values inside the download frame
// change many times a second, and laying out the caption's text and drawing the border under
// each of them were most of what those repaints cost.
class Frame : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_border;  // the frame without its caption, as the style draws it
    bool m_borderTitled = false;  // whether m_border was drawn for a frame with a caption
};

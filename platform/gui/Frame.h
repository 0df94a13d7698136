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
    // The caption's letter, where a menu of the window has it too, is the menu's: the key opens
    // the menu at the first press, as on the desktop the windows were laid out for, and not
    // at every other one.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_border;  // the frame without its caption, as the style draws it
    bool m_borderTitled = false;  // whether m_border was drawn for a frame with a caption
};

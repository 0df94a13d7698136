#pragma once

#include <QGroupBox>

// A frame control: a group box that leaves its caption out of repaints that do not reach it.
// The progress values inside the download frame change on every fast tick, and laying out the
// caption's text was most of what each of those repaints cost.
class Frame : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

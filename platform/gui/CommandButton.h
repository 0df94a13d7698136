#pragma once

#include <QPushButton>

// A command button as the windows here expect it: never a default button, and Enter or
// Return presses it when it has the focus (QPushButton alone only answers Space).
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString &text, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

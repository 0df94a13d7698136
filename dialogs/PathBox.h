#pragma once

#include <QLineEdit>

// A box for a path longer than it may be wide: away from the keys it shows the path's start,
// where the folders tell which place is meant; while it has the keys it scrolls as a line edit
// does, the end in view as one types.
class PathBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit PathBox(QWidget *parent = nullptr);

    // A path put in from elsewhere (a folder picked, a file clicked), shown from its start.
    void showPath(const QString &path);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

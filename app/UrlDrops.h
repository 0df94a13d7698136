#pragma once

#include <QObject>

class QLineEdit;
class QMimeData;

// A link dropped on the window or on the URL box (a URL list or plain text, as browsers and
// file managers give it) replaces the box's text. Nothing starts: the user still presses
// Download. Anything else dropped is refused, so the pointer says so.
class UrlDrops : public QObject
{
    Q_OBJECT
public:
    UrlDrops(QWidget *window, QLineEdit *urlBox);

    // The URL a drop carries, or empty when it carries none that can go in the box.
    static QString urlOf(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_urlBox;
};

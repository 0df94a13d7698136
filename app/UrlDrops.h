#pragma once

#include <QObject>

class FileService;
class QLineEdit;
class QMimeData;

// A link dropped on the window or on the URL box (a URL list or plain text, as browsers and
// file managers give it) replaces the box's text. Nothing starts: the user still presses
// Download. A partial file that keeps where it came from is handed on to be continued. Anything
// else dropped is refused, so the pointer says so.
class UrlDrops : public QObject
{
    Q_OBJECT
public:
    UrlDrops(QWidget *window, QLineEdit *urlBox, FileService &files);

    // The URL a drop carries, or empty when it carries none that can go in the box.
    static QString urlOf(const QMimeData *data);

signals:
    // A partial file that can be continued was dropped.
    void partDropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The first local file the drop carries when it can be continued; empty otherwise.
    QString partOf(const QMimeData *data) const;

    QLineEdit *m_urlBox;
    FileService &m_files;
};

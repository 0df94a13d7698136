/*
 * Turns drops on the window or its URL box into new text in the box or a partDropped signal with a
 * local path. One event filter serves both widgets and tries urlOf first, then partOf. At most one
 * of them answers, since the first absolute URL in the data is either local or not. Drag enter,
 * move and drop events are consumed here, so the widgets' own handling doesn't run.
 */
#include "app/UrlDrops.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "transfer/PartialFile.h"

UrlDrops::UrlDrops(QWidget *window, QLineEdit *urlBox, FileService &files)
    : QObject(window)
    , m_urlBox(urlBox)
    , m_files(files)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // The box would insert the text at the pointer, into the URL already there.
    urlBox->installEventFilter(this);
}

QString UrlDrops::urlOf(const QMimeData *data)
{
    if (!data)
        return QString();
    if (data->hasUrls()) {
        // The first link (comment lines come out as relative URLs); files from a file manager
        // have nothing to fetch.
        for (const QUrl &url : data->urls()) {
            if (!url.isValid() || url.isRelative())
                continue;
            return url.isLocalFile() ? QString() : url.toString(QUrl::FullyEncoded);
        }
        return QString();
    }
    if (data->hasText()) {
        // One word of text, as a link's text is; a sentence or several lines are no URL.
        const QString text = data->text().trimmed();
        for (const QChar c : text) {
            if (c.isSpace() || c.category() == QChar::Other_Control)
                return QString();
        }
        return text;
    }
    return QString();
}

// The first absolute URL decides alone. This reads the file on each call, and the filter calls it
// for drag moves as well as the drop.
QString UrlDrops::partOf(const QMimeData *data) const
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (!url.isValid() || url.isRelative())
            continue;
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        return PartialFile::read(m_files, path).refusal.isEmpty() ? path : QString();
    }
    return {};
}

bool UrlDrops::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast fits both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if ((urlOf(drag->mimeData()).isEmpty() && partOf(drag->mimeData()).isEmpty())
            || m_urlBox->isReadOnly() || !m_urlBox->isEnabled()) {
            drag->ignore();
        } else {
            // Forcing a copy keeps the source from treating the drag as a move and removing its
            // original.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString url = urlOf(drop->mimeData());
        if (const QString part = url.isEmpty() ? partOf(drop->mimeData()) : QString(); !part.isEmpty()) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            emit partDropped(part);
            return true;
        }
        if (url.isEmpty()) {
            drop->ignore();
            return true;
        }
        m_urlBox->setText(url);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

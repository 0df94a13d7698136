#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// Desktop notifications over the session bus (org.freedesktop.Notifications). Calls are sent
// without waiting for the answer, so a slow notification daemon never holds up the window;
// without a session bus or a daemon nothing is shown and nothing fails. The bus is only
// reached when the first notification goes out, which keeps start-up free of it.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // A finished download: its file name in the text and an "Open" action for its path.
    void notifyCompleted(const QString &fileName, const QString &path);
    void notifyFailed(const QString &fileName, const QString &reason);
    // "Open" found no program for the file.
    void notifyUnopened(const QString &path);

signals:
    // The user chose "Open" on the notification of a completed download.
    void openRequested(const QString &path);

private slots:
    // Slots by name: QtDBus connects bus signals only that way.
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const QString &summary, const QString &body, const QString &category,
              const QString &openPath);
    bool ensureConnected();

    bool m_subscribed = false;
    // The daemon's ids of completed downloads' notifications still showing -> the file that
    // "Open" opens. Ids the daemon gave to others are not in it.
    QHash<uint, QString> m_openable;
};

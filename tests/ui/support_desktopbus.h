#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <utility>

// A notification daemon for tests: registered as org.freedesktop.Notifications on a bus
// connection of its own, it records every Notify call, answers with ids of its own (or holds
// the answers back, as a slow daemon does) and emits the daemon's signals on request.
class FakeNotifications : public QDBusVirtualObject
{
public:
    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;  // the id answered, or to be answered
    };

    FakeNotifications();
    ~FakeNotifications() override;

    // Registers the service; false when the name is taken or there is no bus.
    bool start();

    // While held, Notify calls are recorded but not answered until release().
    void hold() { m_holding = true; }
    void release();

    void emitActionInvoked(uint id, const QString &actionKey);
    void emitNotificationClosed(uint id, uint reason = 2);

    QList<Call> calls;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusConnection m_bus;
    uint m_nextId = 41;
    bool m_holding = false;
    QList<std::pair<QDBusMessage, uint>> m_held;  // a held call and the id it gets
};

// Listens on a bus connection of its own for the launcher entry's Update signals.
class LauncherListener : public QObject
{
    Q_OBJECT
public:
    struct Update
    {
        QString appUri;
        QVariantMap properties;
        QString sender;  // the unique name of the connection that sent it
    };

    LauncherListener();
    ~LauncherListener() override;
    bool start();

    QList<Update> updates;

signals:
    void received();

private slots:
    void onUpdate(const QString &appUri, const QVariantMap &properties, const QDBusMessage &message);

private:
    QDBusConnection m_bus;
};

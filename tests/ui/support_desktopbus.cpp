/*
 * Plays the desktop's side of two D-Bus exchanges inside the test process: a notification server
 * that takes Notify calls, and a listener for launcher Update signals. Each object opens its own
 * named session bus connection when constructed, joins the traffic once start() returns true, and
 * drops the connection when destroyed. A Notify call passes through handleMessage into the public
 * calls list, and its reply goes out at once or waits in m_held until release().
 */
#include "support_desktopbus.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

QVariantMap toMap(const QVariant &value)
{
    // QtDBus delivers a nested a{sv} still marshalled, as a QDBusArgument. QVariant::toMap() would
    // give an empty map for that, so it is streamed out instead.
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

}

FakeNotifications::FakeNotifications()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications")))
{
}

FakeNotifications::~FakeNotifications()
{
    m_bus.unregisterObject(Path);
    m_bus.unregisterService(Service);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

bool FakeNotifications::start()
{
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there. If an earlier step fails, the name is not requested.
    return m_bus.isConnected() && m_bus.registerVirtualObject(Path, this)
           && m_bus.registerService(Service);
}

void FakeNotifications::release()
{
    m_holding = false;
    // Replies go out in order of arrival, with the ids fixed when the calls came in. Two first
    // calls that were held get 41 and 42 here.
    for (const auto &[message, id] : m_held)
        m_bus.send(message.createReply(QVariant::fromValue(id)));
    m_held.clear();
}

void FakeNotifications::emitActionInvoked(uint id, const QString &actionKey)
{
    QDBusMessage signal = QDBusMessage::createSignal(Path, Service, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    m_bus.send(signal);
}

void FakeNotifications::emitNotificationClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(Path, Service, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    m_bus.send(signal);
}

QString FakeNotifications::introspect(const QString &) const
{
    // The "in" arguments must spell the same signature that handleMessage compares against,
    // susssasa{sv}i.
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg direction=\"in\" type=\"s\"/><arg direction=\"in\" type=\"u\"/>"
        "<arg direction=\"in\" type=\"s\"/><arg direction=\"in\" type=\"s\"/><arg direction=\"in\" type=\"s\"/>"
        "<arg direction=\"in\" type=\"as\"/><arg direction=\"in\" type=\"a{sv}\"/><arg direction=\"in\" type=\"i\"/>"
        "<arg direction=\"out\" type=\"u\"/></method>"
        "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
        "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
        "</interface>");
}

bool FakeNotifications::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // The signature check guarantees eight arguments of known types, which is what lets the code
    // below index 0 to 7 without checking the size. An error reply is also an answer, so true is
    // returned to keep QtDBus from replying itself.
    if (message.member() != QLatin1String("Notify") || message.signature() != QLatin1String("susssasa{sv}i")) {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }
    const QList<QVariant> args = message.arguments();
    Call call;
    call.appName = args.at(0).toString();
    call.replacesId = args.at(1).toUInt();
    call.icon = args.at(2).toString();
    call.summary = args.at(3).toString();
    call.body = args.at(4).toString();
    call.actions = args.at(5).toStringList();
    call.hints = toMap(args.at(6));
    call.timeout = args.at(7).toInt();
    // A new id is given even when replacesId is not zero.
    call.id = m_nextId++;
    calls.append(call);
    if (m_holding)
        m_held.append({message, call.id});
    else
        connection.send(message.createReply(QVariant::fromValue(call.id)));
    return true;
}

LauncherListener::LauncherListener()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("launcher-listener")))
{
}

LauncherListener::~LauncherListener()
{
    QDBusConnection::disconnectFromBus(m_bus.name());
}

bool LauncherListener::start()
{
    // Any sender, any path: that is how task managers listen.
    return m_bus.isConnected()
           && m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), this, SLOT(onUpdate(QString,QVariantMap,QDBusMessage)));
}

void LauncherListener::onUpdate(const QString &appUri, const QVariantMap &properties,
                                const QDBusMessage &message)
{
    // The update is stored before the signal goes out, so whoever waits on received() finds it in
    // the list.
    updates.append({appUri, properties, message.service()});
    emit received();
}

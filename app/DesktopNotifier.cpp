/*
 * Sends notifications over the session bus and follows what the user does with them. The public
 * methods choose the texts and pass them to send(), which connects to the daemon's signals on
 * first use and then calls Notify without waiting. The reply carries the notification's id; for a
 * completed download it is stored with the file's path in m_openable, where onActionInvoked()
 * looks it up and onNotificationClosed() drops it.
 */
#include "app/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "app/AppIdentity.h"

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString OpenAction = QStringLiteral("open");

}

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
}

void DesktopNotifier::notifyCompleted(const QString &fileName, const QString &path)
{
    send(tr("Download Completed"), fileName, QStringLiteral("transfer.complete"), path);
}

void DesktopNotifier::notifyFailed(const QString &fileName, const QString &reason)
{
    send(tr("Download Failed"), reason.isEmpty() ? fileName : tr("%1: %2").arg(fileName, reason),
         QStringLiteral("transfer.error"), QString());
}

void DesktopNotifier::notifyUnopened(const QString &path)
{
    // The words of Run's message, for the same failure.
    send(tr("Cannot Open File"), tr("\"%1\" cannot be opened: no program is set up to open it.").arg(path),
         QString(), QString());
}

bool DesktopNotifier::ensureConnected()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // One subscription serves all later notifications; a second connect would deliver each signal
    // twice.
    if (!m_subscribed) {
        // Before the first call, so that no answer to it can be missed.
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint,QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint,uint)));
        m_subscribed = true;
    }
    return true;
}

void DesktopNotifier::send(const QString &summary, const QString &body, const QString &category,
                           const QString &openPath)
{
    if (!ensureConnected())
        return;
    QStringList actions;
    // Actions go in pairs: the key, which comes back in ActionInvoked, then the translated label
    // that the user sees.
    if (!openPath.isEmpty())
        actions << OpenAction << tr("Open");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppIdentity::desktopId());
    if (!category.isEmpty())
        hints.insert(QStringLiteral("category"), category);

    // Notify is strict about argument order and types, hence the explicit uint and int: 0 replaces
    // no earlier notification, and -1 leaves the expiry time to the daemon.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Most daemons read the body as markup: a file name is text, whatever characters it holds.
    call << QStringLiteral("Fetchmere") << uint(0) << QStringLiteral("folder-download") << summary
         << body.toHtmlEscaped() << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The path is captured by value because the reply arrives after send() has returned. With this
    // as parent and context, the handler cannot run once the notifier is destroyed.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, openPath](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // No daemon, or one that refused: the notification is simply not shown.
        if (reply.isError())
            return;
        if (!openPath.isEmpty())
            m_openable.insert(reply.value(), openPath);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    // Other programs' notifications share the daemon and its signals.
    if (actionKey != OpenAction || !m_openable.contains(id))
        return;
    emit openRequested(m_openable.value(id));
}

void DesktopNotifier::onNotificationClosed(uint id, uint)
{
    // Removing an id that is not in the hash does nothing, so other programs' notifications need
    // no check here.
    m_openable.remove(id);
}

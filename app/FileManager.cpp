/*
 * Asks the file manager over D-Bus to show a file, and falls back to opening its folder through
 * Desktop. Without a session bus the fallback runs at once; otherwise it runs when the call's
 * reply is an error, a timeout included.
 */
#include "app/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

#include "platform/gui/Desktop.h"

namespace FileManager {

namespace {

// A file manager that is started for the call may take a while to answer.
constexpr int AnswerTimeoutMs = 10000;

}

void showItem(const QString &path, Desktop &desktop, QObject *context, const std::function<void()> &unopened)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        desktop.open(folder, unopened);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, so the path is percent-encoded: a space becomes %20.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The context owns the watcher: destroying it drops the pending answer and the fallback. Until
    // then desktop must stay alive, as it is captured by reference.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, AnswerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, &desktop, unopened] {
                         watcher->deleteLater();
                         if (watcher->isError())
                             desktop.open(folder, unopened);
                     });
}

}

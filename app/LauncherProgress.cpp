/*
 * Broadcasts progress as a D-Bus signal to whichever launchers listen. m_percent remembers the
 * last state, so show() and hide() both skip repeats.
 */
#include "app/LauncherProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "app/AppIdentity.h"

void LauncherProgress::show(qint64 bytes, qint64 total)
{
    if (total <= 0)
        return;
    // Clamping keeps the result within 0 to 100, and multiplying first keeps the fraction until
    // the division: 1500 of 4000 gives 150000 / 4000, so 37.
    const int percent = int(qBound<qint64>(0, bytes, total) * 100 / total);
    if (percent == m_percent)
        return;
    m_percent = percent;
    send(percent / 100.0, true);
}

void LauncherProgress::hide()
{
    if (m_percent < 0)
        return;
    // Back at -1, the next download's first show() differs even at 0 percent and is sent.
    m_percent = -1;
    send(0, false);
}

void LauncherProgress::send(double progress, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Listeners match the URI, not the path: any path of the program's own will do.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/") + AppIdentity::desktopId().replace(QLatin1Char('.'), QLatin1Char('/')),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), progress);
    properties.insert(QStringLiteral("progress-visible"), visible);
    signal << AppIdentity::applicationUri() << properties;
    bus.send(signal);
}

#include "platform/gui/DesktopPasswords.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

namespace {

// The user name and the password in one secret: UTF-8, a NUL between them, which neither holds
// when typed.
QByteArray secretOf(const Credentials &credentials)
{
    return credentials.user.toUtf8() + '\0' + credentials.password.toUtf8();
}

std::optional<Credentials> credentialsOf(const QByteArray &secret)
{
    const qsizetype nul = secret.indexOf('\0');
    if (nul < 0)
        return std::nullopt;
    return Credentials{QString::fromUtf8(secret.left(nul)), QString::fromUtf8(secret.mid(nul + 1))};
}

}

DesktopPasswords::DesktopPasswords(QObject *parent) : QObject(parent) {}

QString DesktopPasswords::service()
{
    return QStringLiteral("Fetchmere sign-in");
}

bool DesktopPasswords::available() const
{
    // Asked each time: a keyring may start after the program did.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QStringList stores{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                             QStringLiteral("org.kde.kwalletd5")};
    for (const QString &name : stores) {
        if (bus->isServiceRegistered(name))
            return true;
    }
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    if (activatable.isValid()) {
        for (const QString &name : stores) {
            if (activatable.value().contains(name))
                return true;
        }
    }
    return false;
}

void DesktopPasswords::find(const QString &key, Found found)
{
    auto *job = new QKeychain::ReadPasswordJob(service(), this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [job, found] {
        found(job->error() == QKeychain::NoError ? credentialsOf(job->binaryData()) : std::nullopt);
    });
    job->start();
}

void DesktopPasswords::store(const QString &key, const Credentials &credentials)
{
    // Not this object's: a write asked for is carried out also when the store goes first.
    auto *job = new QKeychain::WritePasswordJob(service());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setBinaryData(secretOf(credentials));
    job->start();
}

/*
 * Keeps the number of connections as a four-byte little-endian value, so that the stored form does
 * not depend on the machine.
 */
#include "app/ConnectionsSetting.h"

#include <QtEndian>

#include "platform/SettingsStore.h"

namespace {

const QString &key()
{
    static const QString path = QStringLiteral("Software\\Quorvel Software\\Fetchmere");
    return path;
}

const QString &name()
{
    static const QString value = QStringLiteral("Connections");
    return value;
}

}

int ConnectionsSetting::read(SettingsStore &settings)
{
    const std::optional<SettingsStore::Value> value = settings.queryValue(Registry::HKEY_CURRENT_USER, key(), name());
    if (!value || value->type != Registry::REG_DWORD || value->data.size() != 4)
        return Default;
    const quint32 count = qFromLittleEndian<quint32>(value->data.constData());
    // Compared unsigned: a stored 0xFFFFFFFF is too large rather than -1, and gives the default.
    return count >= 1 && count <= quint32(Most) ? int(count) : Default;
}

bool ConnectionsSetting::write(SettingsStore &settings, int count, QString *error)
{
    QByteArray data(4, '\0');
    // Clamped, not refused: 0 is kept as 1 and 40 as 16.
    qToLittleEndian(quint32(qBound(1, count, Most)), data.data());
    return settings.setValue(Registry::HKEY_CURRENT_USER, key(), name(), {Registry::REG_DWORD, data}, error);
}

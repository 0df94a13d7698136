/*
 * Keeps one number as four little-endian bytes; reading and writing share the key and value name,
 * so each finds what the other left.
 */
#include "app/SpeedLimitSetting.h"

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
    static const QString value = QStringLiteral("SpeedLimit");
    return value;
}

}

qint64 SpeedLimitSetting::read(SettingsStore &settings)
{
    const std::optional<SettingsStore::Value> value = settings.queryValue(Registry::HKEY_CURRENT_USER, key(), name());
    // A value of another type or size reads as 0 too, without an error.
    if (!value || value->type != Registry::REG_DWORD || value->data.size() != 4)
        return 0;
    return qFromLittleEndian<quint32>(value->data.constData());
}

bool SpeedLimitSetting::write(SettingsStore &settings, qint64 bytesPerSecond, QString *error)
{
    QByteArray data(4, '\0');
    // Clamped before narrowing: 4294967296 would wrap to 0, no limit, but is stored as 4294967295.
    qToLittleEndian(quint32(qBound<qint64>(0, bytesPerSecond, 0xffffffff)), data.data());
    return settings.setValue(Registry::HKEY_CURRENT_USER, key(), name(), {Registry::REG_DWORD, data}, error);
}

#pragma once

#include <QString>

class SettingsStore;

// The speed limit a new window starts with: the last one set in File > Limit Speed, kept in the
// settings store as HKEY_CURRENT_USER\Software\Quorvel Software\Fetchmere, SpeedLimit, a DWORD of
// bytes a second (0, or none, for no limit).
namespace SpeedLimitSetting {

qint64 read(SettingsStore &settings);
// False, with why in *error, when the store could not keep it.
bool write(SettingsStore &settings, qint64 bytesPerSecond, QString *error);

}

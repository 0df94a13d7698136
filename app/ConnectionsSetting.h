#pragma once

#include <QString>

class SettingsStore;

// The most connections a new window's downloads use: the last number given with --connections,
// kept in the settings store as HKEY_CURRENT_USER\Software\Quorvel Software\Fetchmere,
// Connections, a DWORD (none, or one out of range: the default).
namespace ConnectionsSetting {

constexpr int Default = 4;
// More only burdens the server: the peers that open several stop at about as many.
constexpr int Most = 16;

int read(SettingsStore &settings);
// False, with why in *error, when the store could not keep it.
bool write(SettingsStore &settings, int count, QString *error);

}

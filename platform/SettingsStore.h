#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The registry's predefined roots and the value types the program reads.
namespace Registry {
constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000;
constexpr quint32 HKEY_CURRENT_USER = 0x80000001;
constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002;
constexpr quint32 HKEY_USERS = 0x80000003;
constexpr quint32 HKEY_CURRENT_CONFIG = 0x80000005;

constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_EXPAND_SZ = 2;
constexpr quint32 REG_BINARY = 3;
constexpr quint32 REG_DWORD = 4;
}

// Stands in for the registry, which Linux lacks: answers a root, a key path and a value name
// with the value's type and raw data, read-only.
//
// The values live in INI files named fetchmere/registry.ini in the configuration folders, the
// user's (~/.config) before the system's (/etc/xdg); a value the user's file lacks is looked up
// in the system's. A key is a section named by the root and the key path, with backslashes
// between the parts; names match whatever their case, as in the registry:
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO]
//     PATH=/usr/bin/hardinfo
//     Count=dword:00000105
//     Other=hex(2):41,42,00
//
// A plain value is a text (REG_SZ), kept in the local 8-bit encoding with its terminating zero;
// "dword:" and up to eight hex digits is a 32-bit number (REG_DWORD, least significant byte
// first); "hex(N):" or "hex:" (type 3) and comma-separated hex bytes give a value of any type
// with exactly those bytes. INI rules apply: double quotes keep a text with commas whole, and a
// backslash in a value is written as two.
//
// When no file names the system-information program (HKEY_LOCAL_MACHINE,
// SOFTWARE\Microsoft\Shared Tools\MSINFO, PATH), the store answers with the first of the usual
// such programs found among the program folders.
class SettingsStore
{
public:
    struct Value
    {
        quint32 type = 0;
        QByteArray data;
    };

    // The user's and the system's registry.ini, looked up anew on every question, and the
    // programs on PATH.
    SettingsStore();
    // Exactly these files, first answering first, and programs in these folders only.
    SettingsStore(QStringList files, QStringList programFolders);
    virtual ~SettingsStore() = default;

    // True when the key exists under the root.
    virtual bool openKey(quint32 root, const QString &keyPath);
    // The value, or nothing when the key or the value is missing or its notation is broken.
    virtual std::optional<Value> queryValue(quint32 root, const QString &keyPath,
                                            const QString &name);

    // Sets the value in the user's file (the first of exactly these files), which is made when
    // missing; the key and the name keep the case the file spells them in. False, with why in
    // *error, when it cannot be written, or does not read as a settings file and would lose
    // what it holds.
    virtual bool setValue(quint32 root, const QString &keyPath, const QString &name, const Value &value,
                          QString *error = nullptr);

    // The names tried, in order, when no file names the system-information program.
    static const QStringList &systemInfoPrograms();

private:
    QStringList files() const;
    QString writableFile() const;
    std::optional<QString> foundSystemInfoProgram() const;

    std::optional<QStringList> m_files;
    std::optional<QStringList> m_programFolders;
};

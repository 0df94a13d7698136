#include "platform/SettingsStore.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtEndian>

namespace {

constexpr QLatin1StringView StoreFile{"fetchmere/registry.ini"};

QString rootName(quint32 root)
{
    switch (root) {
    case Registry::HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case Registry::HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case Registry::HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Registry::HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case Registry::HKEY_CURRENT_CONFIG:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    default:
        return {};
    }
}

// The root's name followed by the parts of the key path; empty for an unknown root.
QStringList keyParts(quint32 root, const QString &keyPath)
{
    const QString name = rootName(root);
    if (name.isEmpty())
        return {};
    // Leading, doubled and trailing backslashes drop out, as they leave empty parts.
    return QStringList{name} + keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where the store fills in the system-information program.
const QStringList &systemInfoKey()
{
    static const QStringList parts{QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SOFTWARE"),
                                   QStringLiteral("Microsoft"), QStringLiteral("Shared Tools"),
                                   QStringLiteral("MSINFO")};
    return parts;
}

// True for the key itself and for each key above it. An empty list would pass too, so callers rule
// that out first.
bool startsKey(const QStringList &parts, const QStringList &key)
{
    return parts.size() <= key.size()
           && std::equal(parts.begin(), parts.end(), key.begin(), sameName);
}

QStringList childrenOf(QSettings &settings, const QString &group, bool groups)
{
    // Each beginGroup needs its endGroup, since callers go on using settings with full paths from
    // the top.
    if (!group.isEmpty())
        settings.beginGroup(group);
    QStringList children = groups ? settings.childGroups() : settings.childKeys();
    if (!group.isEmpty())
        settings.endGroup();
    return children;
}

// Every group of the file that spells the key, whatever the case of its parts.
QStringList matchingGroups(QSettings &settings, const QStringList &parts)
{
    // The empty name is the file's top. Each part goes one level down and keeps every spelling
    // found, so the groups A/b and a/B both survive for the parts "a" and "b"; a part without a
    // match empties the list.
    QStringList groups{QString()};
    for (const QString &part : parts) {
        QStringList next;
        for (const QString &group : std::as_const(groups)) {
            for (const QString &child : childrenOf(settings, group, true)) {
                if (sameName(child, part))
                    next += group.isEmpty() ? child : group + QLatin1Char('/') + child;
            }
        }
        groups = next;
        if (groups.isEmpty())
            break;
    }
    return groups;
}

// The length limit keeps the conversions that follow in range: 8 digits fill 32 bits, 2 fill a
// byte.
bool isHex(const QString &digits, qsizetype maxLength)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    return !digits.isEmpty() && digits.size() <= maxLength && hex.match(digits).hasMatch();
}

std::optional<SettingsStore::Value> parseValue(const QVariant &variant)
{
    // An unquoted value with commas comes back as a list.
    const QString text = variant.typeId() == QMetaType::QStringList
                             ? variant.toStringList().join(QLatin1Char(','))
                             : variant.toString();

    if (text.startsWith(QLatin1StringView("dword:"))) {
        const QString digits = text.mid(6);
        if (!isHex(digits, 8))
            return std::nullopt;
        // Low byte first on any machine: "dword:1f" becomes the bytes 1f 00 00 00.
        QByteArray data(4, '\0');
        qToLittleEndian(digits.toUInt(nullptr, 16), data.data());
        return SettingsStore::Value{Registry::REG_DWORD, data};
    }

    static const QRegularExpression hexNotation(QStringLiteral("^hex(?:\\(([^)]*)\\))?:(.*)$"));
    const QRegularExpressionMatch hex = hexNotation.match(text);
    if (hex.hasMatch()) {
        quint32 type = Registry::REG_BINARY;
        // "hex:" keeps REG_BINARY and "hex(7):" gives type 7; the empty type of "hex():" counts as
        // captured and fails in isHex.
        if (hex.hasCaptured(1)) {
            if (!isHex(hex.captured(1), 8))
                return std::nullopt;
            type = hex.captured(1).toUInt(nullptr, 16);
        }
        QByteArray data;
        const QString bytes = hex.captured(2).trimmed();
        // Splitting an empty text would still yield one empty part and so refuse "hex:", which is
        // a value of no bytes. A stray comma, as in "hex:01,,02", is refused.
        if (!bytes.isEmpty()) {
            for (const QString &byte : bytes.split(QLatin1Char(','))) {
                if (!isHex(byte.trimmed(), 2))
                    return std::nullopt;
                data += char(byte.trimmed().toUInt(nullptr, 16));
            }
        }
        return SettingsStore::Value{type, data};
    }

    // Text with neither prefix is a string, and its data counts the closing zero byte: "ab" gives
    // three bytes.
    return SettingsStore::Value{Registry::REG_SZ, text.toLocal8Bit() + '\0'};
}

}

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(QStringList files, QStringList programFolders)
    : m_files(std::move(files)), m_programFolders(std::move(programFolders))
{
}

bool SettingsStore::openKey(quint32 root, const QString &keyPath)
{
    const QStringList parts = keyParts(root, keyPath);
    if (parts.isEmpty())
        return false;
    if (parts.size() == 1)
        return true;
    for (const QString &file : files()) {
        QSettings settings(file, QSettings::IniFormat);
        if (!matchingGroups(settings, parts).isEmpty())
            return true;
    }
    // Keys above the filled-in one open as well, but only while a program is found, since
    // queryValue has nothing to give otherwise.
    return startsKey(parts, systemInfoKey()) && foundSystemInfoProgram();
}

std::optional<SettingsStore::Value> SettingsStore::queryValue(quint32 root, const QString &keyPath,
                                                              const QString &name)
{
    const QStringList parts = keyParts(root, keyPath);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &file : files()) {
        QSettings settings(file, QSettings::IniFormat);
        for (const QString &group : matchingGroups(settings, parts)) {
            for (const QString &key : childrenOf(settings, group, false)) {
                // The first match settles it: if parseValue cannot read the entry, nothing is
                // returned, and neither later files nor the program below are tried.
                if (sameName(key, name))
                    return parseValue(settings.value(group + QLatin1Char('/') + key));
            }
        }
    }
    // Equal sizes narrow startsKey to the exact key. A PATH entry in a file has already returned
    // above, so it wins over the program found.
    if (parts.size() == systemInfoKey().size() && startsKey(parts, systemInfoKey())
        && sameName(name, QStringLiteral("PATH"))) {
        if (const std::optional<QString> program = foundSystemInfoProgram())
            return Value{Registry::REG_SZ, program->toLocal8Bit() + '\0'};
    }
    return std::nullopt;
}

namespace {

// A value as the store's files spell it, the way parseValue reads it back.
QString notation(const SettingsStore::Value &value)
{
    if (value.type == Registry::REG_DWORD && value.data.size() == 4)
        return QStringLiteral("dword:%1").arg(qFromLittleEndian<quint32>(value.data.constData()), 8, 16, QLatin1Char('0'));
    QStringList bytes;
    for (const char byte : value.data)
        bytes += QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
    return QStringLiteral("hex(%1):%2").arg(value.type, 0, 16).arg(bytes.join(QLatin1Char(',')));
}

}

bool SettingsStore::setValue(quint32 root, const QString &keyPath, const QString &name, const Value &value,
                             QString *error)
{
    const QStringList parts = keyParts(root, keyPath);
    const QString file = writableFile();
    auto refuse = [error, &file] {
        if (error)
            *error = QCoreApplication::translate("SettingsStore", "The settings file %1 cannot be written.").arg(file);
        return false;
    };
    if (parts.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || file.isEmpty() || !QFileInfo(file).dir().mkpath(QStringLiteral(".")))
        return refuse();
    QSettings settings(file, QSettings::IniFormat);
    // A file that does not read as one would lose what it holds when written anew.
    if (settings.status() != QSettings::NoError)
        return refuse();
    // The key and the name as the file spells them already, whatever their case.
    const QStringList groups = matchingGroups(settings, parts);
    const QString group = groups.isEmpty() ? parts.join(QLatin1Char('/')) : groups.constFirst();
    QString key = name;
    for (const QString &existing : childrenOf(settings, group, false)) {
        if (sameName(existing, name))
            key = existing;
    }
    settings.setValue(group + QLatin1Char('/') + key, notation(value));
    settings.sync();
    return settings.status() == QSettings::NoError || refuse();
}

QString SettingsStore::writableFile() const
{
    if (m_files)
        return m_files->isEmpty() ? QString() : m_files->constFirst();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + StoreFile;
}

const QStringList &SettingsStore::systemInfoPrograms()
{
    // The order is the preference: foundSystemInfoProgram stops at the first one it finds.
    static const QStringList names{
        QStringLiteral("hardinfo"),          QStringLiteral("hardinfo2"),
        QStringLiteral("kinfocenter"),       QStringLiteral("gnome-system-monitor"),
        QStringLiteral("mate-system-monitor"), QStringLiteral("plasma-systemmonitor"),
        QStringLiteral("ksysguard"),         QStringLiteral("xfce4-taskmanager"),
        QStringLiteral("lxtask"),
    };
    return names;
}

QStringList SettingsStore::files() const
{
    // A list given to the constructor counts even when empty, and then no file is read.
    if (m_files)
        return *m_files;
    return QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, StoreFile);
}

std::optional<QString> SettingsStore::foundSystemInfoProgram() const
{
    // findExecutable searches PATH when given no folders, so an empty list must mean none.
    if (m_programFolders && m_programFolders->isEmpty())
        return std::nullopt;
    for (const QString &name : systemInfoPrograms()) {
        const QString path = m_programFolders ? QStandardPaths::findExecutable(name, *m_programFolders)
                                              : QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

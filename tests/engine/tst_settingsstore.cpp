/*
 * Checks how SettingsStore reads and writes registry-style keys and values held in ini files. Each
 * test writes its files into a fresh temporary folder, builds a store over them and compares what
 * the store answers with typed raw bytes. Most tests hand the store its file list directly; the
 * last two build it without arguments, so it takes its places from XDG_CONFIG_HOME,
 * XDG_CONFIG_DIRS and PATH, which must be set before the store is built. String data carries a
 * trailing zero byte, which text() adds to the expected side.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/SettingsStore.h"

namespace {

// The raw literal keeps each backslash single. keys() also compares against this exact spelling,
// so a change of case here changes which row expects a value.
const QString ProgramKey = QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)");

// Makes the parent folders first, so callers can name nested paths in an empty temporary folder. A
// file that cannot be opened ends the whole run through qFatal, since a helper outside the test
// class has no test to fail and return from.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    // setPermissions replaces the whole set, so read and write are listed again beside the execute
    // bit.
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Appending a char grows the array by one, so text("AB") is the three bytes 41 42 00 and text("")
// is a single zero byte.
QByteArray text(const QByteArray &bytes)
{
    return bytes + '\0';
}

}

// Qt Test runs the private slots in the order declared and calls the slot with the _data suffix
// first to fill the rows. The environment changes made by the last two tests are not undone, so a
// test that builds a store without arguments has to set all three variables itself.
class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void keys_data();
    void keys();
    void valuesWritten_data();
    void valuesWritten();
    void unwritableFileIsRefused();
    void userFileBeforeSystemFile();
    void systemInfoProgramFromPath_data();
    void systemInfoProgramFromPath();
};

void TestSettingsStore::values_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");

    // Rows that expect nothing leave out type and data; values() compares those only when found is
    // true.
    auto row = [](const char *tag, const QByteArray &line, bool found, quint32 type = 0,
                  const QByteArray &data = {}, const QString &name = QStringLiteral("V")) {
        QTest::newRow(tag) << line << name << found << type << data;
    };
    row("text", "V=/usr/bin/hardinfo", true, Registry::REG_SZ, text("/usr/bin/hardinfo"));
    row("quoted text with commas", "V=\"a, b\"", true, Registry::REG_SZ, text("a, b"));
    // A name with nothing after the equals sign is still a value: one zero byte. The "no bytes"
    // row differs, since an empty hex list gives data of length 0.
    row("empty text", "V=", true, Registry::REG_SZ, text(""));
    row("name in another case", "V=x", true, Registry::REG_SZ, text("x"), QStringLiteral("v"));
    // The digits are hexadecimal and the data little-endian: 0x105 becomes 05 01 00 00. The length
    // 4 is passed because the literal holds zeros, at which a plain conversion would stop.
    row("number", "V=dword:00000105", true, Registry::REG_DWORD, QByteArray("\x05\x01\0\0", 4));
    row("number with fewer digits", "V=dword:105", true, Registry::REG_DWORD,
        QByteArray("\x05\x01\0\0", 4));
    row("number with a prefix", "V=dword:0x105", false);
    // Hexadecimal 100000000 is 2 to the power 32, one more than a 32-bit number can hold, so the
    // value counts as absent and is not cut short to 0.
    row("number over 32 bits", "V=dword:100000000", false);
    // The number in brackets gives the type, and the terminating zero is spelled out in the list,
    // so 41,42,00 equals text("AB"). Without brackets, as in the next row, the type is REG_BINARY.
    row("typed bytes", "V=hex(2):41,42,00", true, Registry::REG_EXPAND_SZ, text("AB"));
    row("binary bytes", "V=hex:ff, 00", true, Registry::REG_BINARY, QByteArray("\xff\0", 2));
    row("no bytes", "V=hex(1):", true, Registry::REG_SZ, QByteArray());
    // The g is no hexadecimal digit, and one bad byte makes the whole value absent.
    row("broken bytes", "V=hex(1):4g", false);
    row("missing value", "W=x", false);
}

void TestSettingsStore::values()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("registry.ini"));
    writeFile(ini, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n" + line + "\n");
    SettingsStore store({ini}, {});
    const std::optional<SettingsStore::Value> value =
        store.queryValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Test"), name);
    // QCOMPARE leaves the function on a mismatch, so value is dereferenced below only when it
    // holds something.
    QCOMPARE(value.has_value(), found);
    if (found) {
        QCOMPARE(value->type, type);
        QCOMPARE(value->data, data);
    }
}

void TestSettingsStore::keys_data()
{
    QTest::addColumn<quint32>("root");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exists");

    QTest::newRow("the key") << Registry::HKEY_LOCAL_MACHINE << ProgramKey << true;
    // No section is written for this key; it exists because a longer section name runs through it,
    // and the match ignores case.
    QTest::newRow("its parent in another case")
        << Registry::HKEY_LOCAL_MACHINE << QStringLiteral(R"(software\microsoft)") << true;
    QTest::newRow("a sibling") << Registry::HKEY_LOCAL_MACHINE
                               << QStringLiteral(R"(SOFTWARE\Microsoft\Other)") << false;
    QTest::newRow("another root") << Registry::HKEY_CURRENT_USER << ProgramKey << false;
    QTest::newRow("an unknown root") << quint32(0x12345) << ProgramKey << false;
}

void TestSettingsStore::keys()
{
    QFETCH(quint32, root);
    QFETCH(QString, key);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("registry.ini"));
    writeFile(ini, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=/x\n");
    SettingsStore store({ini}, {});
    QCOMPARE(store.openKey(root, key), exists);
    // A key that exists need not hold the value: the parent row opens, but PATH belongs to the
    // full key alone, so nothing is expected there.
    QCOMPARE(store.queryValue(root, key, QStringLiteral("PATH")).has_value(),
             exists && key == ProgramKey);
}

void TestSettingsStore::valuesWritten_data()
{
    QTest::addColumn<QByteArray>("existing");  // the file before; none when empty
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    // The section and the name speedlimit are in lower case on purpose, while the write uses
    // Software\Test and SpeedLimit. The second section shows whether a write disturbs another
    // root.
    const QByteArray others = "[hkey_current_user\\software\\test]\nspeedlimit=dword:1\nOther=\"a, b\"\n"
                              "Bytes=hex(2):41,42,00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\nA=x\n";
    // Little-endian 20 a1 07 00 is 0x0007a120, or 500000. The next row's 00 00 00 80 is
    // 0x80000000, which needs the top bit and would turn negative as a signed number.
    QTest::newRow("a number, into a new file") << QByteArray() << Registry::REG_DWORD << QByteArray("\x20\xa1\x07\0", 4);
    QTest::newRow("a number, over one in another case") << others << Registry::REG_DWORD << QByteArray("\0\0\0\x80", 4);
    QTest::newRow("text") << others << Registry::REG_SZ << text("x, y");
    QTest::newRow("bytes") << others << Registry::REG_BINARY << QByteArray("\xff\0", 2);
}

// A value written reads back as it was, once, and leaves the file's other values as they were.
void TestSettingsStore::valuesWritten()
{
    QFETCH(QByteArray, existing);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    // With no existing content the fetchmere folder is absent too, so setValue has to create both
    // folder and file.
    const QString ini = dir.filePath(QStringLiteral("fetchmere/registry.ini"));
    if (!existing.isEmpty())
        writeFile(ini, existing);
    SettingsStore store({ini}, {});
    const QString key = QStringLiteral("Software\\Test");
    QString error;
    QVERIFY2(store.setValue(Registry::HKEY_CURRENT_USER, key, QStringLiteral("SpeedLimit"), {type, data}, &error),
             qPrintable(error));
    // A second store reads the file anew, so this checks what reached the disk and not what the
    // first store may hold in memory.
    const std::optional<SettingsStore::Value> value =
        SettingsStore({ini}, {}).queryValue(Registry::HKEY_CURRENT_USER, key, QStringLiteral("SpeedLimit"));
    QVERIFY(value);
    QCOMPARE(value->type, type);
    QCOMPARE(value->data, data);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lower-casing makes speedlimit= and SpeedLimit= count alike; a write that added a line beside
    // the old one would give 2.
    QCOMPARE(file.readAll().toLower().count("speedlimit="), 1);
    if (!existing.isEmpty()) {
        QCOMPARE(store.queryValue(Registry::HKEY_CURRENT_USER, key, QStringLiteral("Other"))->data, text("a, b"));
        QCOMPARE(store.queryValue(Registry::HKEY_CURRENT_USER, key, QStringLiteral("Bytes"))->data, text("AB"));
        QCOMPARE(store.queryValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Test"), QStringLiteral("A"))->data,
                 text("x"));
    }
}

void TestSettingsStore::unwritableFileIsRefused()
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A plain file stands where the folder would have to be, so creation fails even for root, whom
    // permission bits would not stop.
    writeFile(blocked, "a file where a folder should be");
    const SettingsStore::Value value{Registry::REG_DWORD, QByteArray(4, '\0')};
    QString error;
    SettingsStore store({blocked + QStringLiteral("/registry.ini")}, {});
    QVERIFY(!store.setValue(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Test"), QStringLiteral("V"), value, &error));
    QVERIFY2(error.contains(blocked), qPrintable(error));
    QVERIFY(!store.setValue(quint32(0x12345), QStringLiteral("Software"), QStringLiteral("V"), value));
    // A store with no files at all has nowhere to write and must say so by returning false.
    QVERIFY(!SettingsStore({}, {}).setValue(Registry::HKEY_CURRENT_USER, QStringLiteral("Software"), QStringLiteral("V"), value));
}

void TestSettingsStore::userFileBeforeSystemFile()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("user")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
    // This bin folder is never created, so programs installed on the machine cannot affect the
    // result.
    qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8());
    // A stands in both files and B only in the system's, so A shows which file wins and B shows
    // the fall back to the second.
    writeFile(dir.filePath(QStringLiteral("user/fetchmere/registry.ini")),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\nA=user\n");
    writeFile(dir.filePath(QStringLiteral("system/fetchmere/registry.ini")),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\nA=system\nB=system\n");

    SettingsStore store;
    const QString key = QStringLiteral("SOFTWARE\\Test");
    QCOMPARE(store.queryValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("A"))->data,
             text("user"));
    QCOMPARE(store.queryValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("B"))->data,
             text("system"));
    // Written into the user's file, where it is read first; the system's stays as it is.
    QVERIFY(store.setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("B"), {Registry::REG_SZ, text("mine")}));
    QCOMPARE(store.queryValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("B"))->data, text("mine"));
    QFile system(dir.filePath(QStringLiteral("system/fetchmere/registry.ini")));
    QVERIFY(system.open(QIODevice::ReadOnly));
    QCOMPARE(system.readAll(), QByteArray("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\nA=system\nB=system\n"));
}

void TestSettingsStore::systemInfoProgramFromPath_data()
{
    QTest::addColumn<QStringList>("executables");
    // These are created without the execute bit and must be passed over.
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("expected");

    QTest::newRow("found on PATH") << QStringList{QStringLiteral("kinfocenter")}
                                   << QStringList{QStringLiteral("hardinfo")} << QByteArray()
                                   << QStringLiteral("%BIN%/kinfocenter");
    // hardinfo wins although the row names gnome-system-monitor first, so the order is the store's
    // own and not that of creation. %BIN% stands for the temporary folder, whose path is not known
    // until the test runs.
    QTest::newRow("the first in order")
        << QStringList{QStringLiteral("gnome-system-monitor"), QStringLiteral("hardinfo")}
        << QStringList() << QByteArray() << QStringLiteral("%BIN%/hardinfo");
    // PATH here is a value name under the key, unrelated to the environment variable of that name.
    QTest::newRow("a setting wins") << QStringList{QStringLiteral("hardinfo")} << QStringList()
                                    << QByteArray("PATH=/opt/info") << QStringLiteral("/opt/info");
    QTest::newRow("none") << QStringList() << QStringList{QStringLiteral("hardinfo")}
                          << QByteArray() << QString();
}

void TestSettingsStore::systemInfoProgramFromPath()
{
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QByteArray, setting);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    for (const QString &name : executables)
        writeFile(bin + QLatin1Char('/') + name, "#!/bin/sh\n", true);
    for (const QString &name : plainFiles)
        writeFile(bin + QLatin1Char('/') + name, "#!/bin/sh\n");
    qputenv("PATH", bin.toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("user")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
    if (!setting.isEmpty()) {
        writeFile(dir.filePath(QStringLiteral("user/fetchmere/registry.ini")),
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n" + setting + "\n");
    }

    SettingsStore store;
    const std::optional<SettingsStore::Value> value =
        store.queryValue(Registry::HKEY_LOCAL_MACHINE, ProgramKey, QStringLiteral("PATH"));
    // Without a setting no ini file exists, so the key can open only because a program was found.
    QCOMPARE(store.openKey(Registry::HKEY_LOCAL_MACHINE, ProgramKey), !expected.isEmpty());
    if (expected.isEmpty()) {
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(value->type, Registry::REG_SZ);
    QCOMPARE(value->data, text(QString(expected).replace(QStringLiteral("%BIN%"), bin).toLocal8Bit()));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"

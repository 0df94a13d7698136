#include <QFileInfo>
#include <QTest>

#include "app/AppIdentity.h"
#include "common/TestFiles.h"

// The desktop file the build installs, as launchers and task managers read it.
class TestDesktopEntry : public QObject
{
    Q_OBJECT
private slots:
    void entryMatchesTheProgram();
};

void TestDesktopEntry::entryMatchesTheProgram()
{
    const QString path = qEnvironmentVariable("FETCHMERE_DESKTOP_FILE");
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    // Task managers match a window to its entry by the file's name.
    QCOMPARE(QFileInfo(path).fileName(), AppIdentity::desktopId() + QStringLiteral(".desktop"));

    const QString text = QString::fromUtf8(TestFiles::readFile(path));
    const auto value = [&text](const QString &key) {
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        }
        return QString();
    };
    QCOMPARE(value(QStringLiteral("Type")), QStringLiteral("Application"));
    // A link dropped on the launcher, or "Open with", arrives as the one URL argument.
    QCOMPARE(value(QStringLiteral("Exec")), QStringLiteral("fetchmere %u"));
    // What Qt puts in WM_CLASS on X11: the binary's name.
    QCOMPARE(value(QStringLiteral("StartupWMClass")), QStringLiteral("fetchmere"));
    // The program claims no file type and no scheme.
    QVERIFY(!text.contains(QLatin1String("MimeType")));
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"

/*
 * Installs the built program into a temporary root and checks the result from outside: through
 * validators, man, the installed program's own output and the installed files themselves. The
 * install happens once, in initTestCase, and the tests after it read that one tree through paths
 * built by installed(). External commands go through run(), which fixes the environment and
 * returns exit code and output together, so that a failed check can print both. Two tests also
 * compare text from the source directory: the Debian changelog with the project's version, and the
 * setup script's package list with the declared build dependencies.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/AppIdentity.h"
#include "common/MissingPeer.h"
#include "common/TestFiles.h"

namespace {

struct Run
{
    // Stays -1 when the program did not start, crashed or ran out of time, so a check for 0 fails
    // in those cases too.
    int exitCode = -1;
    QString out;
    QString err;
};

// English and no colours or pager, whatever the session that runs the tests has set.
QProcessEnvironment plainEnvironment()
{
    // Starts from the session's environment, so PATH and the like still work, and overrides only
    // what would change the text the tests parse.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE has to go as well as the locale variables: gettext can consult it for translations
    // even when LC_ALL is set.
    for (const QString &name : {QStringLiteral("LANGUAGE"), QStringLiteral("LANG"), QStringLiteral("LC_MESSAGES"),
                                QStringLiteral("MANPAGER"), QStringLiteral("PAGER"), QStringLiteral("MAN_KEEP_FORMATTING")})
        environment.remove(name);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Without a fixed width man may wrap lines to suit the terminal, and its output would differ
    // from one session to another.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    return environment;
}

// Runs a program to its end and collects its output. A non-empty destination is passed as DESTDIR,
// which cmake --install puts in front of the absolute paths it installs to; with an empty one,
// DESTDIR stays as the session has it.
Run run(const QString &program, const QStringList &arguments, const QString &destination = {})
{
    QProcess process;
    QProcessEnvironment environment = plainEnvironment();
    if (!destination.isEmpty())
        environment.insert(QStringLiteral("DESTDIR"), destination);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // waitForFinished is false both for a program that cannot start and for one still running
    // after 120000 ms, two minutes. Either way, or after a crash, the reason goes into err, where
    // describe() shows it. QProcess kills a child that is still running when it is destroyed.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        result.err = program + QStringLiteral(" did not finish: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    // QProcess buffers both channels while it waits, so reading them only now cannot leave the
    // child stuck on a full pipe.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString describe(const Run &run)
{
    // The two texts go into one arg() call, which replaces both markers in a single pass: a "%3"
    // that happens to stand in the program's output is left as it is.
    return QStringLiteral("exit code %1\n%2%3").arg(run.exitCode).arg(run.out, run.err);
}

// "-h", "--help", "--checksum" from an option's names as both list them: "-h, --help" or
// "--checksum <algorithm=hex>" in --help, "--checksum algorithm=hex" on the page.
QStringList optionNames(const QString &names)
{
    QStringList result;
    for (const QString &name : names.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        // Keeps the first word only, so "--checksum <algorithm=hex>" gives "--checksum". A piece
        // that does not begin with a dash is dropped below.
        const QString first = name.trimmed().section(QLatin1Char(' '), 0, 0);
        if (first.startsWith(QLatin1Char('-')))
            result << first;
    }
    return result;
}

// Collects the option names from the "Options:" section of --help. Indented lines belong to the
// heading above them; a line that does not start with a space, a blank one included, ends the
// section unless it is the heading itself.
QSet<QString> optionsInHelp(const QString &help)
{
    QSet<QString> options;
    bool inOptions = false;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            inOptions = line.startsWith(QLatin1String("Options:"));
        else if (inOptions && line.trimmed().startsWith(QLatin1Char('-')))
            for (const QString &name : optionNames(line.trimmed().section(QStringLiteral("  "), 0, 0)))
                options.insert(name);
    }
    return options;
}

// The terms of the rendered page's OPTIONS section: its lines that start with a dash at the
// section's own indentation, the descriptions being indented further.
QSet<QString> optionsInPage(QString page)
{
    // A UTF-8 rendering may show a dash as U+2010 (hyphen) or U+2212 (minus sign). Both become the
    // ASCII dash, or the names would never equal those in --help.
    page.replace(QChar(0x2010), QLatin1Char('-')).replace(QChar(0x2212), QLatin1Char('-'));
    QSet<QString> options;
    bool inOptions = false;
    // Accepts one to eight spaces before the dash: a term indented by seven matches, while a
    // description line indented by eleven does not, even if it begins with an option's name.
    static const QRegularExpression term(QStringLiteral("^ {1,8}-"));
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        // Unlike in --help, blank lines separate the entries here and must not end the section;
        // only another line at the left margin does.
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(' ')))
            inOptions = line.trimmed() == QLatin1String("OPTIONS");
        else if (inOptions && term.match(line).hasMatch())
            for (const QString &name : optionNames(line.trimmed()))
                options.insert(name);
    }
    return options;
}

// A QSet has no defined order, so the names are sorted to make the failure message the same from
// run to run.
QString sorted(const QSet<QString> &names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(QStringLiteral(", "));
}

}

// The tree that `cmake --install` lays out, read as a desktop, a software centre and man read it.
class TestInstalledTree : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the other slots and their _data functions, and runs none of them
    // if it fails, so they can all rely on an installed tree.
    void initTestCase();
    void desktopEntryValidatesAndNamesTheIcon();
    void metainfoValidates();
    void metainfoScreenshotsAreInTheTree();
    void iconAtEverySize_data();
    void iconAtEverySize();
    void manualPageRendersWithoutWarnings();
    void manualPageListsEveryOptionOfHelp();
    void versionsAgree_data();
    void versionsAgree();
    void buildDependsAreWhatSetupInstallsToBuild();

private:
    // The "usr/" matches the /usr prefix given to the install: with the root as DESTDIR,
    // "bin/fetchmere" is found at usr/bin/fetchmere below the root.
    QString installed(const QString &path) const { return m_root.filePath(QStringLiteral("usr/") + path); }
    QString desktopEntry() const
    {
        return installed(QStringLiteral("share/applications/") + AppIdentity::desktopId() + QStringLiteral(".desktop"));
    }
    QString metainfo() const
    {
        return installed(QStringLiteral("share/metainfo/") + AppIdentity::desktopId() + QStringLiteral(".metainfo.xml"));
    }
    QString manualPage() const { return installed(QStringLiteral("share/man/man1/fetchmere.1")); }
    QString newestRelease() const;

    // Owns the directory on disk, which is removed with this object after the last test.
    QTemporaryDir m_root;
};

void TestInstalledTree::initTestCase()
{
    QVERIFY(m_root.isValid());
    // CTest names both; run by hand, the build holding this test and the cmake on PATH.
    const QString cmake = qEnvironmentVariable("FETCHMERE_CMAKE", QStringLiteral("cmake"));
    const QString build = qEnvironmentVariable("FETCHMERE_BUILD_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    // Under a root of its own, as a package build installs: files bound for /etc land there too.
    const Run install = run(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), QStringLiteral("/usr")},
                            m_root.path());
    QVERIFY2(install.exitCode == 0, qPrintable(describe(install)));
}

// Declares `variable` in the calling function, holding the tool's full path, so it must stand as a
// statement of its own before the first use. `name` and `package` have to be string literals,
// because the message is joined from them at compile time.
#define REQUIRE_TOOL(variable, name, package)                                                         \
    const QString variable = QStandardPaths::findExecutable(QStringLiteral(name));                   \
    if (variable.isEmpty())                                                                           \
        SKIP_WITHOUT_PEER(QStringLiteral(name " (Debian's " package ") is not installed"));

void TestInstalledTree::desktopEntryValidatesAndNamesTheIcon()
{
    REQUIRE_TOOL(validate, "desktop-file-validate", "desktop-file-utils");
    const Run check = run(validate, {desktopEntry()});
    // It reports hints and warnings on its output with exit code 0: none is wanted.
    QVERIFY2(check.exitCode == 0 && check.out.isEmpty() && check.err.isEmpty(), qPrintable(describe(check)));
    const QString entry = QString::fromUtf8(TestFiles::readFile(desktopEntry()));
    // The newline on either side makes this a match of the whole line: an icon name that merely
    // begins with the id does not pass.
    QVERIFY2(entry.contains(QStringLiteral("\nIcon=") + AppIdentity::desktopId() + QLatin1Char('\n')),
             "the entry names the program's own icon by the program's id");
}

void TestInstalledTree::metainfoValidates()
{
    REQUIRE_TOOL(appstreamcli, "appstreamcli", "appstream");
    // --no-net keeps the validator from fetching the addresses in the file, so the result does not
    // depend on a connection.
    const Run check = run(appstreamcli, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo()});
    QVERIFY2(check.exitCode == 0, qPrintable(describe(check)));
    // Infos (such as an id whose top-level domain appstream does not know) may stay; no warning.
    static const QRegularExpression problem(QStringLiteral("^[WE]: "), QRegularExpression::MultilineOption);
    // With MultilineOption the ^ matches at the start of each line, so a W: or E: line is found
    // anywhere in the output, and on either channel.
    QVERIFY2(!problem.match(check.out + check.err).hasMatch(), qPrintable(describe(check)));
}

void TestInstalledTree::metainfoScreenshotsAreInTheTree()
{
    const QString xml = QString::fromUtf8(TestFiles::readFile(metainfo()));
    static const QRegularExpression image(QStringLiteral("<image>([^<]+)</image>"));
    // Has no fallback, unlike the build directory: a run by hand has to set it.
    const QString sources = qEnvironmentVariable("FETCHMERE_SOURCE_DIR");
    int images = 0;
    for (auto it = image.globalMatch(xml); it.hasNext(); ++images) {
        const QString url = it.next().captured(1);
        // Each as it was for the release it is listed under: the version is in its address.
        const QString tail = QLatin1Char('/') + newestRelease() + QStringLiteral("/docs/screenshots/");
        QVERIFY2(url.contains(tail), qPrintable(url + QStringLiteral(" is not under ") + tail));
        // The check above guarantees that the tail was found, so indexOf() is not -1 here. An
        // address ending in "/0.1/docs/screenshots/main.png" gives "docs/screenshots/main.png",
        // which is then looked up in the source directory.
        const QString file = QStringLiteral("docs/screenshots/") + url.mid(url.indexOf(tail) + tail.size());
        QVERIFY2(QFileInfo::exists(sources + QLatin1Char('/') + file),
                 qPrintable(url + QStringLiteral(" names ") + file + QStringLiteral(", which the tree does not hold")));
    }
    // Without this, a metainfo file that is unreadable or has no matching image element would
    // pass, as the loop would never run.
    QVERIFY(images > 0);
}

void TestInstalledTree::iconAtEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstalledTree::iconAtEverySize()
{
    QFETCH(int, size);
    // One arg() call fills both %1 markers, so size 16 gives "16x16".
    const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size)
                                   + AppIdentity::desktopId() + QStringLiteral(".png"));
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/"))
                              + AppIdentity::desktopId() + QStringLiteral(".svg")));
}

void TestInstalledTree::manualPageRendersWithoutWarnings()
{
    REQUIRE_TOOL(man, "man", "man-db");
    // Rendering warnings arrive on the error channel and need not change the exit code, which is
    // why err must be empty as well. -l makes man read the given file instead of searching its
    // installed pages by name.
    const Run page = run(man, {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                               QStringLiteral("-l"), manualPage()});
    QVERIFY2(page.exitCode == 0 && page.err.isEmpty(), qPrintable(page.err));
    QVERIFY(page.out.contains(QLatin1String("fetchmere - download one file")));
}

// Compares the two lists of options in both directions, taking --help from the installed program
// and the page from the same tree.
void TestInstalledTree::manualPageListsEveryOptionOfHelp()
{
    REQUIRE_TOOL(man, "man", "man-db");
    const Run help = run(installed(QStringLiteral("bin/fetchmere")), {QStringLiteral("--help")});
    QVERIFY2(help.exitCode == 0, qPrintable(describe(help)));
    const Run page = run(man, {QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"), manualPage()});
    QVERIFY2(page.exitCode == 0, qPrintable(describe(page)));

    const QSet<QString> helped = optionsInHelp(help.out);
    const QSet<QString> paged = optionsInPage(page.out);
    // Shows that the help text was really parsed. If its heading were not recognised the set would
    // be empty, and no option could be reported as missing from the page.
    QVERIFY2(helped.contains(QStringLiteral("--help")), qPrintable(help.out));
    QStringList problems;
    // Subtracting the sets gives the names only one side has. Both differences are gathered before
    // the check, so one run reports them together.
    if (const QSet<QString> missing = helped - paged; !missing.isEmpty())
        problems << QStringLiteral("`fetchmere --help` lists %1, missing from the OPTIONS section of the "
                                   "manual page: describe each in app/fetchmere.1.scd (and in its SYNOPSIS)")
                        .arg(sorted(missing));
    if (const QSet<QString> extra = paged - helped; !extra.isEmpty())
        problems << QStringLiteral("the OPTIONS section of the manual page lists %1, which `fetchmere --help` "
                                   "does not: take each out of app/fetchmere.1.scd, or add it to --help")
                        .arg(sorted(extra));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

QString TestInstalledTree::newestRelease() const
{
    // AppStream lists releases newest first.
    static const QRegularExpression release(QStringLiteral("<release [^>]*version=\"([^\"]+)\""));
    // Takes the first match in the file, and [^>]* lets other attributes stand before the version.
    // The result is empty when nothing matches.
    return release.match(QString::fromUtf8(TestFiles::readFile(metainfo()))).captured(1);
}

void TestInstalledTree::versionsAgree_data()
{
    QTest::addColumn<QString>("stated");
    const QString changelog = QString::fromUtf8(
        TestFiles::readFile(qEnvironmentVariable("FETCHMERE_SOURCE_DIR") + QStringLiteral("/debian/changelog")));
    // "fetchmere (0.1) unstable; ...": the upstream part, without an epoch or a Debian revision.
    static const QRegularExpression entry(QStringLiteral("^fetchmere \\((?:\\d+:)?([^)-]+)(?:-[^)]*)?\\)"));
    // For "fetchmere (1:0.2-3)" the pattern skips the epoch "1:", captures "0.2" and leaves out
    // the revision "-3". Its ^ matches only at the start of the text, so just the topmost entry
    // counts. No match gives an empty string, which then differs from any version set.
    QTest::newRow("debian/changelog") << entry.match(changelog).captured(1);
    QTest::newRow("metainfo's newest release") << newestRelease();
    const Run version = run(installed(QStringLiteral("bin/fetchmere")), {QStringLiteral("--version")});
    // Takes everything after the first space: "fetchmere 0.1" gives "0.1", and further words would
    // stay in and make the comparison fail.
    QTest::newRow("fetchmere --version") << version.out.trimmed().section(QLatin1Char(' '), 1);
}

// CMake's project() gives the version; each of these states it and must say the same.
void TestInstalledTree::versionsAgree()
{
    QFETCH(QString, stated);
    QCOMPARE(stated, qEnvironmentVariable("FETCHMERE_VERSION"));
}

// A package built on a clean machine gets only its Build-Depends: a library added to
// scripts/setup alone would build here and fail there. The first list also holds what the
// program needs only to run (fonts, translations, proxy helpers), which Build-Depends leaves out.
void TestInstalledTree::buildDependsAreWhatSetupInstallsToBuild()
{
    const QString sources = qEnvironmentVariable("FETCHMERE_SOURCE_DIR");
    static const QRegularExpression firstList(QStringLiteral("packages=\\(([^)]*)\\)"));
    const QString setup = QString::fromUtf8(TestFiles::readFile(sources + QStringLiteral("/scripts/setup")));
    // Inside this function the name hides the member function installed(); here it is the set of
    // packages from the script.
    QSet<QString> installed;
    // The list may run over several lines; simplified() turns line breaks and repeated spaces into
    // single spaces before the split.
    for (const QString &name : firstList.match(setup).captured(1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        installed.insert(name);
    QVERIFY2(!installed.isEmpty(), "scripts/setup's first packages=(...) list");

    // The field goes on over following lines that begin with a space or tab, and ends before the
    // next line that starts at the margin. The colon keeps a longer field name such as
    // Build-Depends-Indep from matching.
    static const QRegularExpression field(QStringLiteral("^Build-Depends:((?:.*\\n[ \\t].*)*.*)$"),
                                          QRegularExpression::MultilineOption);
    const QString control = QString::fromUtf8(TestFiles::readFile(sources + QStringLiteral("/debian/control")));
    QSet<QString> declared;
    for (const QString &entry : field.match(control).captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Drops a version condition: "qt6-base-dev (>= 6.4)" counts as "qt6-base-dev".
        // debhelper-compat is left out below, being a virtual package that selects a debhelper
        // level, not one a setup script would install by that name.
        const QString name = entry.simplified().section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty() && name != QLatin1String("debhelper-compat"))
            declared.insert(name);
    }
    // Only -dev packages must be declared, since the script's list mixes build and run-time
    // packages and the suffix marks those needed to build. The other direction uses the whole
    // list, so declared tools without the suffix must be in it too.
    QSet<QString> libraries;
    for (const QString &name : installed)
        if (name.endsWith(QLatin1String("-dev")))
            libraries.insert(name);
    QStringList problems;
    if (const QSet<QString> missing = libraries - declared; !missing.isEmpty())
        problems << QStringLiteral("scripts/setup installs %1 to build, which debian/control's Build-Depends lacks: "
                                   "add it there").arg(sorted(missing));
    if (const QSet<QString> extra = declared - installed; !extra.isEmpty())
        problems << QStringLiteral("debian/control's Build-Depends has %1, which scripts/setup's first list "
                                   "does not install").arg(sorted(extra));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// Creates a QCoreApplication only, so the test needs no display; QImage can load the icons without
// a GUI application.
QTEST_GUILESS_MAIN(TestInstalledTree)
#include "tst_installedtree.moc"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "common/MissingPeer.h"
#include "common/ScratchMount.h"
#include "common/TestFiles.h"
#include "platform/FileAttributes.h"
#include "platform/FileService.h"
#include "platform/FreeSpace.h"
#include "transfer/OutputFile.h"

namespace {

// Read with the system call itself, apart from the unit under test.
QByteArray rawAttribute(const QString &path, const char *name)
{
    char buffer[4096];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

struct stat statusOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

}

class TestFileAttributes : public QObject
{
    Q_OBJECT
private slots:
    void originOf_data();
    void originOf();
    void keptWithTheFile();
    void newRecordReplacesTheOld();
    void fileSystemWithoutAttributes_data();
    void fileSystemWithoutAttributes();
    void rangesKeptAloneUntilRemoved_data();
    void rangesKeptAloneUntilRemoved();
    void rangesAndSpaceNeverThroughALink();
    void rangesThroughTheOutputFile();
    void fileSystemsKeepingRangesAndSpace_data();
    void fileSystemsKeepingRangesAndSpace();
    void freeSpaceOfTheTargetsFileSystem();
};

void TestFileAttributes::originOf_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");
    QTest::newRow("plain") << "http://h.example/a/b.bin" << "http://h.example/a/b.bin";
    QTest::newRow("credentials, query and fragment dropped")
        << "http://user:secret@h.example:8080/a/b.bin?X-Token=abc&e=1#part"
        << "http://h.example:8080/a/b.bin";
    QTest::newRow("typed without scheme") << "h.example/x.iso?sig=1" << "http://h.example/x.iso";
    QTest::newRow("user alone dropped") << "https://me@h.example/f" << "https://h.example/f";
    QTest::newRow("non-ASCII path escaped")
        << QString::fromUtf8("http://h.example/d/\u00fc.txt") << "http://h.example/d/%C3%BC.txt";
    QTest::newRow("no host") << "http:///x" << "";
}

void TestFileAttributes::originOf()
{
    QFETCH(QString, url);
    QTEST(FileAttributes::originOf(url), "origin");
}

void TestFileAttributes::keptWithTheFile()
{
    QTemporaryDir dir;
    if (const QString why = ScratchMount::whyNoUserAttributes(dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QVERIFY(TestFiles::writeFile(path, "abc"));
    const KeptAttributes kept{.originUrl = QStringLiteral("http://u:p@h.example/f.bin?t=1"),
                              .etag = "\"5f3a-1c\"",
                              .lastModified = "Tue, 22 Dec 2026 06:00:00 GMT",
                              .completeLength = 5000000000,
                              .sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                              .verified = "yes"};
    QCOMPARE(FileAttributes::write(path, kept), FileAttributes::Outcome::Stored);

    QCOMPARE(rawAttribute(path, "user.xdg.origin.url"), QByteArray("http://h.example/f.bin"));
    QCOMPARE(rawAttribute(path, FileAttributes::EtagName), QByteArray("\"5f3a-1c\""));
    QCOMPARE(rawAttribute(path, FileAttributes::LastModifiedName),
             QByteArray("Tue, 22 Dec 2026 06:00:00 GMT"));
    QCOMPARE(rawAttribute(path, FileAttributes::CompleteLengthName), QByteArray("5000000000"));
    QVERIFY(rawAttribute(path, FileAttributes::WeakEtagName).isNull());
    QCOMPARE(rawAttribute(path, "user.fetchmere.sha256"),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(rawAttribute(path, "user.fetchmere.verified"), QByteArray("yes"));

    KeptAttributes expected = kept;
    expected.originUrl = QStringLiteral("http://h.example/f.bin");
    QCOMPARE(FileAttributes::read(path), expected);
    QCOMPARE(TestFiles::readFile(path), QByteArray("abc"));

    // What file managers and other tools see.
    if (QStandardPaths::findExecutable(QStringLiteral("getfattr")).isEmpty())
        SKIP_WITHOUT_PEER(QStringLiteral("getfattr (Debian package attr) is not installed"));
    QProcess getfattr;
    getfattr.start(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                                QStringLiteral("user.xdg.origin.url"), path});
    QVERIFY(getfattr.waitForFinished());
    QCOMPARE(getfattr.readAllStandardOutput(), QByteArray("http://h.example/f.bin"));
}

void TestFileAttributes::newRecordReplacesTheOld()
{
    QTemporaryDir dir;
    if (const QString why = ScratchMount::whyNoUserAttributes(dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QVERIFY(TestFiles::writeFile(path, ""));
    QCOMPARE(FileAttributes::write(path, {.originUrl = QStringLiteral("http://a/f"), .etag = "\"1\"",
                                          .lastModified = "Mon, 01 Jan 2024 00:00:00 GMT",
                                          .completeLength = 10}),
             FileAttributes::Outcome::Stored);
    const KeptAttributes second{.originUrl = QStringLiteral("http://b/f"), .weakEtag = "W/\"2\""};
    QCOMPARE(FileAttributes::write(path, second), FileAttributes::Outcome::Stored);
    QCOMPARE(FileAttributes::read(path), second);
    QVERIFY(rawAttribute(path, FileAttributes::EtagName).isNull());
    QVERIFY(rawAttribute(path, FileAttributes::LastModifiedName).isNull());

    FileAttributes::clear(path);
    QCOMPARE(FileAttributes::read(path), KeptAttributes());
}

void TestFileAttributes::fileSystemWithoutAttributes_data()
{
    QTest::addColumn<ScratchMount::Kind>("kind");
    QTest::newRow("vfat") << ScratchMount::Kind::Vfat;
    QTest::newRow("ramfs") << ScratchMount::Kind::Ramfs;
}

void TestFileAttributes::fileSystemWithoutAttributes()
{
    QFETCH(ScratchMount::Kind, kind);
    ScratchMount mount(kind, 8 * 1024 * 1024);
    if (mount.toolMissing())
        SKIP_WITHOUT_PEER(mount.why());
    if (!mount.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount the file system here: ") + mount.why()));
    const QString path = mount.filePath(QStringLiteral("f.bin"));
    QVERIFY(TestFiles::writeFile(path, "abc"));
    QString error;
    QCOMPARE(FileAttributes::write(path, {.originUrl = QStringLiteral("http://h/f"), .etag = "\"1\"",
                                          .completeLength = 3},
                                   &error),
             FileAttributes::Outcome::Unsupported);
    QCOMPARE(FileAttributes::read(path), KeptAttributes());
    QCOMPARE(TestFiles::readFile(path), QByteArray("abc"));
}

// The ranges change about once a second while the rest of the record stays; a new download's
// record, or clearing it, takes them away with everything else.
void TestFileAttributes::rangesKeptAloneUntilRemoved_data()
{
    QTest::addColumn<int>("removal");
    QTest::newRow("empty ranges") << 0;
    QTest::newRow("a new download's record") << 1;
    QTest::newRow("cleared") << 2;
}

void TestFileAttributes::rangesKeptAloneUntilRemoved()
{
    QFETCH(int, removal);
    QTemporaryDir dir;
    if (const QString why = ScratchMount::whyNoUserAttributes(dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QString path = dir.filePath(QStringLiteral("f.part"));
    QVERIFY(TestFiles::writeFile(path, "abc"));
    const KeptAttributes record{.originUrl = QStringLiteral("http://h.example/f"), .etag = "\"1\"",
                                .completeLength = 3145728};
    QCOMPARE(FileAttributes::write(path, record), FileAttributes::Outcome::Stored);
    QCOMPARE(FileAttributes::writeRanges(path, "0-1048575"), FileAttributes::Outcome::Stored);
    QCOMPARE(FileAttributes::writeRanges(path, "0-1048575,2097152-3145727"),
             FileAttributes::Outcome::Stored);
    QCOMPARE(rawAttribute(path, FileAttributes::RangesName), QByteArray("0-1048575,2097152-3145727"));
    KeptAttributes withRanges = record;
    withRanges.ranges = "0-1048575,2097152-3145727";
    QCOMPARE(FileAttributes::read(path), withRanges);

    const KeptAttributes next{.originUrl = QStringLiteral("http://h.example/f"), .etag = "\"2\""};
    switch (removal) {
    case 0:
        QCOMPARE(FileAttributes::writeRanges(path, {}), FileAttributes::Outcome::Stored);
        QCOMPARE(FileAttributes::read(path), record);
        // Already gone is no failure.
        QCOMPARE(FileAttributes::writeRanges(path, {}), FileAttributes::Outcome::Stored);
        break;
    case 1:
        QCOMPARE(FileAttributes::write(path, next), FileAttributes::Outcome::Stored);
        QCOMPARE(FileAttributes::read(path), next);
        break;
    default:
        FileAttributes::clear(path);
        QCOMPARE(FileAttributes::read(path), KeptAttributes());
    }
    QVERIFY(rawAttribute(path, FileAttributes::RangesName).isNull());
    QCOMPARE(TestFiles::readFile(path), QByteArray("abc"));
}

// A link put in the part's place leads nothing into the file it points to.
void TestFileAttributes::rangesAndSpaceNeverThroughALink()
{
    QTemporaryDir dir;
    if (const QString why = ScratchMount::whyNoUserAttributes(dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QString other = dir.filePath(QStringLiteral("someone-elses"));
    QVERIFY(TestFiles::writeFile(other, "theirs"));
    const QString part = dir.filePath(QStringLiteral("f.part"));
    QVERIFY(QFile::link(other, part));
    const struct stat before = statusOf(other);

    QString error;
    QCOMPARE(FileAttributes::writeRanges(part, "0-5", &error), FileAttributes::Outcome::Failed);
    QVERIFY(error.contains(QStringLiteral("not a regular file")));
    FileService disk;
    QVERIFY(!disk.keepsAttributes(part));
    QVERIFY(!disk.reserve(part, 1024 * 1024));

    QVERIFY(rawAttribute(other, FileAttributes::RangesName).isNull());
    QCOMPARE(statusOf(other).st_blocks, before.st_blocks);
    QCOMPARE(TestFiles::readFile(other), QByteArray("theirs"));
}

void TestFileAttributes::rangesThroughTheOutputFile()
{
    QTemporaryDir dir;
    if (const QString why = ScratchMount::whyNoUserAttributes(dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    FileService disk;
    OutputFile output(disk);
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    const QString url = QStringLiteral("http://h.example/f.bin");
    const FileValidators validators = FileValidators::checked("\"1\"", {}, 100);
    QString error;
    QCOMPARE(output.create(path, url, validators, &error), FileService::Creation::Made);
    QVERIFY(output.canKeepRanges(path));
    QCOMPARE(output.storedRanges(path, 100), std::nullopt);

    StoredRanges ranges;
    ranges.add(0, 10);
    ranges.add(50, 60);
    QVERIFY(output.keepRanges(path, ranges, &error));
    QCOMPARE(output.storedRanges(path, 100).value_or(StoredRanges()).ranges(), ranges.ranges());
    // Reaching past the length the file is continued with: not to be trusted.
    QCOMPARE(output.storedRanges(path, 55), std::nullopt);
    QCOMPARE(output.kept(path, url).etag, validators.etag);

    // More than are read back would pass for a list with fewer gaps: refused, the last one kept.
    StoredRanges many;
    for (int i = 0; i <= StoredRanges::MaximumRanges; ++i)
        many.add(2 * i, 2 * i + 1);
    QVERIFY(!output.keepRanges(path, many, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(output.storedRanges(path, 100).value_or(StoredRanges()).ranges(), ranges.ranges());

    QVERIFY(output.keepRanges(path, StoredRanges(), &error));
    QCOMPARE(output.storedRanges(path, 100), std::nullopt);

    // A new file in the place of one with ranges carries none of them.
    QVERIFY(output.keepRanges(path, ranges, &error));
    QVERIFY(output.createReplacing(path, url, validators, &error));
    QCOMPARE(output.storedRanges(path, 100), std::nullopt);
    QCOMPARE(output.kept(path, url).etag, validators.etag);
}

// The space set aside is in the file's blocks, never in its length: a part measured by its length
// must not pass for more of the file than is stored.
void TestFileAttributes::fileSystemsKeepingRangesAndSpace_data()
{
    QTest::addColumn<ScratchMount::Kind>("kind");
    QTest::addColumn<bool>("keeps");
    QTest::addColumn<bool>("reserves");
    QTest::newRow("tmpfs") << ScratchMount::Kind::Tmpfs << true << true;
    QTest::newRow("vfat") << ScratchMount::Kind::Vfat << false << false;
    QTest::newRow("ramfs") << ScratchMount::Kind::Ramfs << false << false;
}

void TestFileAttributes::fileSystemsKeepingRangesAndSpace()
{
    QFETCH(ScratchMount::Kind, kind);
    QFETCH(bool, keeps);
    QFETCH(bool, reserves);
    constexpr qint64 reserved = 4 * 1024 * 1024;
    ScratchMount mount(kind, 8 * 1024 * 1024);
    if (mount.toolMissing())
        SKIP_WITHOUT_PEER(mount.why());
    if (!mount.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount the file system here: ") + mount.why()));
    if (keeps && !ScratchMount::whyNoUserAttributes(mount.path()).isEmpty())
        QSKIP("this kernel's tmpfs keeps no user attributes");
    const QString path = mount.filePath(QStringLiteral("f.part"));
    QVERIFY(TestFiles::writeFile(path, "abc"));
    FileService disk;
    OutputFile output(disk);
    QCOMPARE(disk.keepsAttributes(path), keeps);
    // Asking left nothing behind.
    QCOMPARE(disk.keptRanges(path), QByteArray());
    QVERIFY(!disk.keepsAttributes(mount.filePath(QStringLiteral("missing"))));

    StoredRanges ranges;
    ranges.add(0, 3);
    QString error;
    QCOMPARE(output.keepRanges(path, ranges, &error), keeps);
    QCOMPARE(error.isEmpty(), keeps);
    QCOMPARE(disk.keptRanges(path), keeps ? QByteArray("0-2") : QByteArray());
    if (!keeps)
        QCOMPARE(FileAttributes::writeRanges(path, "0-2"), FileAttributes::Outcome::Unsupported);

    const struct stat before = statusOf(path);
    QCOMPARE(disk.reserve(path, reserved), reserves);
    const struct stat after = statusOf(path);
    QCOMPARE(qint64(after.st_size), qint64(3));
    QCOMPARE(disk.length(path), qint64(3));
    if (reserves)
        QVERIFY2(qint64(after.st_blocks) * 512 >= reserved, qPrintable(QString::number(after.st_blocks)));
    else
        QCOMPARE(after.st_blocks, before.st_blocks);
    QCOMPARE(TestFiles::readFile(path), QByteArray("abc"));
    // A part that has gone is not made again.
    QVERIFY(!disk.reserve(mount.filePath(QStringLiteral("missing")), reserved));
    QVERIFY(!QFile::exists(mount.filePath(QStringLiteral("missing"))));
}

void TestFileAttributes::freeSpaceOfTheTargetsFileSystem()
{
    constexpr qint64 size = 1024 * 1024;
    ScratchMount mount(ScratchMount::Kind::Tmpfs, size);
    if (!mount.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here: ") + mount.why()));
    const QString missing = mount.filePath(QStringLiteral("not-yet.bin"));
    QCOMPARE(FreeSpace::availableFor(missing), std::optional<qint64>(size));
    const QString file = mount.filePath(QStringLiteral("quarter.bin"));
    QVERIFY(TestFiles::writeFile(file, QByteArray(size / 4, 'x')));
    QCOMPARE(FreeSpace::availableFor(file), std::optional<qint64>(size - size / 4));
    QCOMPARE(FreeSpace::availableFor(missing), std::optional<qint64>(size - size / 4));
    QCOMPARE(FreeSpace::availableFor(mount.filePath(QStringLiteral("no/such/folder/f"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestFileAttributes)
#include "tst_fileattributes.moc"

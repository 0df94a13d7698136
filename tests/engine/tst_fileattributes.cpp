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
#include "platform/FreeSpace.h"

namespace {

// Read with the system call itself, apart from the unit under test.
QByteArray rawAttribute(const QString &path, const char *name)
{
    char buffer[4096];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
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

/*
 * Checks how a command-line style argument is told apart from a web address, and whether a partly
 * downloaded file may be continued. Both tests are table-driven: a data function fills rows, and
 * its partner runs once per row. The path rows need a real file and a known working directory,
 * which the setup provides; the reading rows work on in-memory files with attributes set by hand.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "common/MemoryFiles.h"
#include "transfer/PartialFile.h"

Q_DECLARE_METATYPE(KeptAttributes)

class TestPartialFile : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the data functions, so relative names already resolve inside the temporary
    // folder when the rows are built. The empty part.iso is the one relative name that exists
    // there.
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QFile part(QStringLiteral("part.iso"));
        QVERIFY(part.open(QIODevice::WriteOnly));
    }
    void localPath_data();
    void localPath();
    void read_data();
    void read();

private:
    QTemporaryDir m_dir;
};

void TestPartialFile::localPath_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    // Asked of the system after the change of directory instead of taken from m_dir, since the two
    // spellings can differ where the temporary path holds a symbolic link.
    const QString here = QDir::currentPath();
    QTest::newRow("absolute path") << "/tmp/a part.iso" << "/tmp/a part.iso";
    QTest::newRow("file URL") << "file:///tmp/a%20part.iso" << "/tmp/a part.iso";
    QTest::newRow("web address") << "http://example.org/a.iso" << "";
    QTest::newRow("web address without scheme") << "example.org/a.iso" << "";
    QTest::newRow("file URL of another host") << "file://elsewhere/a.iso" << "";
    // A relative name counts as a file only when there is one: else it is an address typed bare.
    QTest::newRow("relative name of no file") << "no-such-part.iso" << "";
    QTest::newRow("relative name of a file") << "part.iso" << here + "/part.iso";
}

void TestPartialFile::localPath()
{
    QFETCH(QString, argument);
    QTEST(PartialFile::localPath(argument), "path");
}

void TestPartialFile::read_data()
{
    QTest::addColumn<qint64>("length");  // -1: no file
    QTest::addColumn<KeptAttributes>("kept");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("refusal");  // words of it; empty: continued
    const QString url = QStringLiteral("https://files.example/a.iso");
    QTest::newRow("a part") << qint64(500) << KeptAttributes{.originUrl = url, .etag = "\"1\"", .completeLength = 1000}
                            << url << "";
    QTest::newRow("a part without validators") << qint64(500) << KeptAttributes{.originUrl = url} << url << "";
    // Zero bytes still count as a part to continue; only -1 means that there is no file.
    QTest::newRow("empty part") << qint64(0) << KeptAttributes{.originUrl = url, .completeLength = 1000} << url << "";
    QTest::newRow("no file") << qint64(-1) << KeptAttributes{} << "" << "does not exist";
    QTest::newRow("no origin") << qint64(500) << KeptAttributes{.etag = "\"1\""} << "" << "user.xdg.origin.url";
    QTest::newRow("complete by its length") << qint64(1000) << KeptAttributes{.originUrl = url, .completeLength = 1000}
                                            << "" << "already complete";
    // No complete length is kept here, so the digest alone has to mark the file as finished.
    QTest::newRow("complete by its digest") << qint64(1000) << KeptAttributes{.originUrl = url, .sha256 = "ab"} << ""
                                            << "already complete";
    QTest::newRow("origin of another scheme") << qint64(500) << KeptAttributes{.originUrl = "ftp://files.example/a.iso"}
                                              << "" << "no web address";
    // A line break carried into an HTTP request would end its line and begin another header, so
    // the whole origin is refused.
    QTest::newRow("origin with a line break") << qint64(500)
                                              << KeptAttributes{.originUrl = "http://h.example/a\r\nX-Evil: 1"} << ""
                                              << "no web address";
}

void TestPartialFile::read()
{
    QFETCH(qint64, length);
    QFETCH(KeptAttributes, kept);
    QFETCH(QString, origin);
    QFETCH(QString, refusal);
    MemoryFiles files;
    const QString path = QStringLiteral("/downloads/a.iso");
    // With -1 the path gets attributes but no content, which is how a missing file is set up.
    if (length >= 0)
        files.files[path] = QByteArray(length, 'x');
    files.attributes[path] = kept;
    const PartialFile::Reading reading = PartialFile::read(files, path);
    QCOMPARE(reading.originUrl, origin);
    QVERIFY2(refusal.isEmpty() ? reading.refusal.isEmpty() : reading.refusal.contains(refusal),
             qPrintable(reading.refusal));
}

QTEST_APPLESS_MAIN(TestPartialFile)
#include "tst_partialfile.moc"

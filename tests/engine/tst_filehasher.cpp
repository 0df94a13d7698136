#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/FileHasher.h"

Q_DECLARE_METATYPE(QList<Digest>)

namespace {

QByteArray bytesOfLength(qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

}

class TestFileHasher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<QList<Digest>>(); }
    void digestsOfTheStoredFile_data();
    void digestsOfTheStoredFile();
    void unreadableFileFails_data();
    void unreadableFileFails();
    void beginForgetsTheEarlierFile();
    void readsFollowAMovedFile_data();
    void readsFollowAMovedFile();
};

// The file grows piece by piece, each piece handed over or left to be read back from the file,
// in the mixes a download makes: bytes through the program, a continuation's existing part, a
// body spliced into the file.
void TestFileHasher::digestsOfTheStoredFile_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<qsizetype>("piece");
    QTest::addColumn<QString>("how");  // per piece, repeated: b = bytes handed over, f = read from the file
    QTest::newRow("empty") << qsizetype(0) << qsizetype(1) << QStringLiteral("b");
    QTest::newRow("handed over") << qsizetype(3'000'000) << qsizetype(65'536) << QStringLiteral("b");
    QTest::newRow("read back") << qsizetype(3'000'000) << qsizetype(100'000) << QStringLiteral("f");
    QTest::newRow("read back past a batch") << qsizetype(11'000'000) << qsizetype(1'048'576)
                                            << QStringLiteral("f");
    QTest::newRow("mixed") << qsizetype(3'000'000) << qsizetype(77'777) << QStringLiteral("bff");
    QTest::newRow("an existing part, then bytes") << qsizetype(2'500'000) << qsizetype(1'000'000)
                                                  << QStringLiteral("fbb");
    QTest::newRow("read past a block") << qsizetype(5'000'000) << qsizetype(2'400'000) << QStringLiteral("fb");
}

void TestFileHasher::digestsOfTheStoredFile()
{
    QFETCH(qsizetype, length);
    QFETCH(qsizetype, piece);
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = bytesOfLength(length);
    FileHasher hasher;
    QSignalSpy finished(&hasher, &FileHasher::finished);
    hasher.begin({Digest::Algorithm::Md5, Digest::Algorithm::Sha256});
    for (qsizetype at = 0, n = 0; at < length; at += piece, ++n) {
        const QByteArray part = bytes.mid(at, piece);
        file.write(part);
        file.flush();
        if (how.at(n % how.size()) == QLatin1Char('b'))
            hasher.stored(path, at, part);
        else
            hasher.storedUpTo(path, at + part.size());
    }
    hasher.finish(path, length);
    QVERIFY(finished.wait(10'000));
    const auto digests = finished.at(0).at(0).value<QList<Digest>>();
    QCOMPARE(digests.size(), 2);
    QCOMPARE(digests.at(0).algorithm, Digest::Algorithm::Sha256);
    QCOMPARE(digests.at(0).value, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QCOMPARE(digests.at(1).algorithm, Digest::Algorithm::Md5);
    QCOMPARE(digests.at(1).value, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    QVERIFY(!hasher.active());
}

void TestFileHasher::unreadableFileFails_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("gone") << false;
    // Another program's file behind a link in the file's place is not hashed as the download.
    QTest::newRow("a link in its place") << true;
}

void TestFileHasher::unreadableFileFails()
{
    QFETCH(bool, link);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    if (link) {
        QFile other(dir.filePath(QStringLiteral("other")));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("0123456789") == 10);
        other.close();
        QVERIFY(QFile::link(other.fileName(), path));
    }
    FileHasher hasher;
    QSignalSpy failed(&hasher, &FileHasher::failed);
    QSignalSpy finished(&hasher, &FileHasher::finished);
    hasher.begin({});
    hasher.finish(path, 10);
    QVERIFY(failed.wait(10'000));
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QCOMPARE(finished.size(), 0);
}

void TestFileHasher::beginForgetsTheEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("second");
    file.close();
    FileHasher hasher;
    QSignalSpy finished(&hasher, &FileHasher::finished);
    QSignalSpy failed(&hasher, &FileHasher::failed);
    hasher.begin({});
    hasher.stored(path, 0, "first");
    hasher.finish(dir.filePath(QStringLiteral("gone")), 5);
    hasher.begin({});
    hasher.stored(path, 0, "second");
    hasher.finish(path, 6);
    QVERIFY(finished.wait(10'000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<QList<Digest>>().at(0).value,
             QCryptographicHash::hash("second", QCryptographicHash::Sha256));
    QCOMPARE(failed.size(), 0);
}

void TestFileHasher::readsFollowAMovedFile_data()
{
    QTest::addColumn<bool>("toldFirst");
    QTest::newRow("told before the move") << true;
    QTest::newRow("told after the move") << false;
}

// A new version gathers beside the file and takes its name: reads asked for under the old name
// find it under the new one, whichever the worker comes to first.
void TestFileHasher::readsFollowAMovedFile()
{
    QFETCH(bool, toldFirst);
    QTemporaryDir dir;
    const QString beside = dir.filePath(QStringLiteral("f.bin.new"));
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    const QByteArray bytes = bytesOfLength(3'000'000);
    QFile file(beside);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    FileHasher hasher;
    QSignalSpy finished(&hasher, &FileHasher::finished);
    QSignalSpy failed(&hasher, &FileHasher::failed);
    hasher.begin({});
    hasher.storedUpTo(beside, 1'000'000);
    if (toldFirst)
        hasher.moved(beside, path);
    QVERIFY(QFile::rename(beside, path));
    if (!toldFirst)
        hasher.moved(beside, path);
    hasher.stored(beside, 2'000'000, bytes.mid(2'000'000));
    hasher.finish(path, bytes.size());
    QVERIFY(finished.wait(10'000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(finished.at(0).at(0).value<QList<Digest>>().at(0).value,
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

QTEST_GUILESS_MAIN(TestFileHasher)
#include "tst_filehasher.moc"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/MissingPeer.h"
#include "common/ScratchMount.h"
#include "common/ServerProcess.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "common/TlsSite.h"
#include "ui/support_mainwindow.h"

namespace {

// The first 512 KiB of an answer from the origin at full speed, then slowly: a run is killed in
// the slow part, and the rest of the file, less than 512 KiB, comes at once to the continuation.
// The mirrors send at full speed.
constexpr int FileSize = 900 * 1024;
constexpr int KillPast = 530 * 1024;

QByteArray sha256sum(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("sha256sum"), {path});
    process.waitForFinished(30000);
    return process.readAllStandardOutput().left(64);
}

}

// fetchmere FILE on a part that a killed program left, against nginx; and the same part
// continued from a mirror when its origin has gone.
class TestPartFromKilledRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void continuedByTheProgram_data();
    void continuedByTheProgram();
    void continuedFromAMirror_data();
    void continuedFromAMirror();

private:
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    // Runs the program on the part until it has more than KillPast bytes, and kills it.
    bool leavePart(const QString &part);
    // The If-Range values of the requests nginx logged since the last call (empty for none).
    QStringList ifRangesLogged();

    QTemporaryDir m_dir;
    ServerProcess m_nginx;
    quint16 m_port = 0;
    QByteArray m_etag;  // nginx's of the file
    qsizetype m_logRead = 0;
};

void TestPartFromKilledRun::initTestCase()
{
    if (const QString missing = TlsSite::whyNoNginx(); !missing.isEmpty())
        SKIP_WITHOUT_PEER(missing);
    if (const QString why = ScratchMount::whyNoUserAttributes(m_dir.path()); !why.isEmpty())
        QFAIL(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QString root = m_dir.path();
    for (const char *folder : {"www", "mirror", "other", "parts"})
        QVERIFY(QDir(root).mkpath(QString::fromLatin1(folder)));
    const QByteArray content = TestFiles::pattern(FileSize, 21);
    // The mirror's copy has the same time and length, so nginx gives it the same ETag.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1766000000);
    for (const char *copy : {"www/f.bin", "mirror/f.bin"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(copy)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    QFile other(m_dir.filePath(QStringLiteral("other/f.bin")));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write(content) == content.size());
    QVERIFY(other.setFileTime(time.addSecs(60), QFileDevice::FileModificationTime));
    // nginx's ETag: the modification time and the length, in hex.
    m_etag = "\"" + QByteArray::number(time.toSecsSinceEpoch(), 16) + "-" + QByteArray::number(FileSize, 16) + "\"";
    QString why;
    for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const QString server = QStringLiteral(
            "  log_format ranges escape=none \"$request_uri $http_if_range\";\n"
            "  server {\n"
            "    listen 127.0.0.1:%2;\n"
            "    access_log %1/ranges.log ranges;\n"
            "    location / { root %1/www; limit_rate_after 512k; limit_rate 16k; }\n"
            "    location = /old/f.bin { return 301 /f.bin; }\n"
            "    location /gone/ { return 410; }\n"
            "    location /mirror/ { alias %1/mirror/; }\n"
            "    location /other/ { alias %1/other/; }\n"
            "    location /noetag/ { alias %1/mirror/; etag off; }\n"
            "  }\n").arg(root, QString::number(port));
        if (TlsSite::startNginx(m_nginx, root, server, QStringLiteral("127.0.0.1"), port, &why))
            m_port = port;
    }
    QVERIFY2(m_port != 0, qPrintable(why));
}

void TestPartFromKilledRun::cleanupTestCase()
{
    m_nginx.stop();
}

QStringList TestPartFromKilledRun::ifRangesLogged()
{
    const QByteArray log = TestFiles::readFile(m_dir.filePath(QStringLiteral("ranges.log")));
    const QByteArray since = log.mid(m_logRead);
    m_logRead = log.size();
    QStringList values;
    for (const QByteArray &line : since.split('\n')) {
        if (!line.isEmpty())
            values.append(QString::fromLatin1(line.mid(line.indexOf(' ') + 1)));
    }
    return values;
}

bool TestPartFromKilledRun::leavePart(const QString &part)
{
    ifRangesLogged();
    QProcess program;
    program.start(qEnvironmentVariable("FETCHMERE_PROGRAM"), {part});
    const bool grown = QTest::qWaitFor([&] { return QFileInfo(part).size() > KillPast; }, 30000);
    program.kill();
    program.waitForFinished(10000);
    // nginx logs the cut request once it sees the connection gone.
    const bool logged = QTest::qWaitFor([&] { return !ifRangesLogged().isEmpty(); }, 10000);
    return grown && logged && QFileInfo(part).size() < FileSize;
}

void TestPartFromKilledRun::continuedByTheProgram_data()
{
    QTest::addColumn<bool>("validators");  // the part keeps nginx's ETag and the complete length
    QTest::addColumn<QString>("origin");   // the part's origin at the continuation
    QTest::newRow("with validators") << true << "/f.bin";
    QTest::newRow("without validators") << false << "/f.bin";
    QTest::newRow("origin now redirecting") << true << "/old/f.bin";
}

void TestPartFromKilledRun::continuedByTheProgram()
{
    QFETCH(bool, validators);
    QFETCH(QString, origin);
    const QString part = m_dir.filePath(QStringLiteral("parts/f.bin"));
    QFile::remove(part);
    QVERIFY(TestFiles::writeFile(part, {}));
    KeptAttributes kept{.originUrl = url(QStringLiteral("/f.bin"))};
    if (validators) {
        kept.etag = m_etag;
        kept.completeLength = FileSize;
    }
    QCOMPARE(FileAttributes::write(part, kept), FileAttributes::Outcome::Stored);
    QVERIFY(leavePart(part));
    kept.originUrl = url(origin);
    QCOMPARE(FileAttributes::write(part, kept), FileAttributes::Outcome::Stored);
    ifRangesLogged();

    QProcess program;
    program.start(qEnvironmentVariable("FETCHMERE_PROGRAM"), {QUrl::fromLocalFile(part).toString()});
    // The digest is kept once the file is complete and hashed.
    const bool hashed = QTest::qWaitFor([&] { return !FileAttributes::read(part).sha256.isEmpty(); }, 30000);
    program.kill();
    program.waitForFinished(10000);
    QVERIFY(hashed);
    QCOMPARE(QFileInfo(part).size(), qint64(FileSize));
    QCOMPARE(TestFiles::readFile(part), TestFiles::readFile(m_dir.filePath(QStringLiteral("www/f.bin"))));
    QCOMPARE(FileAttributes::read(part).sha256, sha256sum(part));
    const QString ifRange = validators ? QString::fromLatin1(m_etag) : QString();
    const QStringList expected = origin == QLatin1String("/f.bin") ? QStringList{ifRange} : QStringList{ifRange, ifRange};
    QCOMPARE(ifRangesLogged(), expected);
}

void TestPartFromKilledRun::continuedFromAMirror_data()
{
    QTest::addColumn<QString>("mirror");
    QTest::addColumn<bool>("keptEtag");
    QTest::addColumn<QString>("outcome");  // "completed" or "new version"
    QTest::newRow("same strong ETag") << "/mirror/f.bin" << true << "completed";
    QTest::newRow("another ETag") << "/other/f.bin" << true << "new version";
    QTest::newRow("no ETag kept") << "/mirror/f.bin" << false << "completed";
    QTest::newRow("no ETag on the mirror") << "/noetag/f.bin" << true << "new version";
}

void TestPartFromKilledRun::continuedFromAMirror()
{
    QFETCH(QString, mirror);
    QFETCH(bool, keptEtag);
    QFETCH(QString, outcome);
    const QString part = m_dir.filePath(QStringLiteral("parts/f.bin"));
    QFile::remove(part);
    QVERIFY(TestFiles::writeFile(part, {}));
    KeptAttributes kept{.originUrl = url(QStringLiteral("/f.bin")), .completeLength = FileSize};
    if (keptEtag)
        kept.etag = m_etag;
    QCOMPARE(FileAttributes::write(part, kept), FileAttributes::Outcome::Stored);
    QVERIFY(leavePart(part));
    // The origin has gone since; the date it gave is its own.
    kept.originUrl = url(QStringLiteral("/gone/f.bin"));
    kept.lastModified = "Mon, 21 Dec 2026 06:00:00 GMT";
    QCOMPARE(FileAttributes::write(part, kept), FileAttributes::Outcome::Stored);
    ifRangesLogged();

    TestServices services;
    Main main(services.services());
    main.show();
    MainWindowDriver::resumeDownload(main, url(mirror), part);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), QStringLiteral("Download Completed"), 30000);
    QCOMPARE(services.messages.questions.size(), outcome == QLatin1String("new version") ? 1 : 0);
    const QString source = mirror.startsWith(QLatin1String("/other")) ? QStringLiteral("other/f.bin")
                                                                       : QStringLiteral("mirror/f.bin");
    QCOMPARE(TestFiles::readFile(part), TestFiles::readFile(m_dir.filePath(source)));
    // The strong tag goes to the mirror; the origin's date never does.
    QCOMPARE(ifRangesLogged(), QStringList{keptEtag ? QString::fromLatin1(m_etag) : QString()});
}

QTEST_MAIN(TestPartFromKilledRun)
#include "tst_partfromkilledrun.moc"

/*
 * Runs the Transfer class against live nginx, over plain HTTP and TLS, and against Python's
 * http.server where that could be started, then compares what landed on disk with what was served.
 * Setup builds one random file, its hash, the certificates and the servers, and leaves the ports
 * in members that the tests read, so nothing works before it. Several tests go through a shared
 * helper that turns the signals of one transfer into a plain result. The redirect and speed limit
 * tests drive their own Transfer, because they need the trusted certificates or progress while it
 * is still running.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "common/MissingPeer.h"
#include "common/ScratchMount.h"
#include "common/ServerProcess.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

// Downloads from real servers, each started here as a child process on a free loopback port.
class TestNginx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void downloadEndsIdentical_data();
    void downloadEndsIdentical();
    void serverIgnoringRangesLeavesFileUnchanged();
    void resumeAfterTheSourceWasReplaced_data();
    void resumeAfterTheSourceWasReplaced();
    void redirectChainOverOneTlsConnection();
    void limitHoldsAgainstAFastServer_data();
    void limitHoldsAgainstAFastServer();

private:
    // How one call of download() ended. An ended transfer may set several of these: a changed file
    // that was fetched again gives both changed and finished.
    struct Result
    {
        bool finished = false;
        // A refused resume is an outcome a test may expect, so it is kept apart from failure,
        // which stays empty for it.
        bool refused = false;
        bool changed = false;  // serverFileChanged() was said
        QString failure;
    };
    // On serverFileChanged(), downloads the new version, or else keeps the part (stop()).
    Result download(quint16 port, const QString &path, const QString &savePath, bool resume,
                    bool downloadNewVersion = true);

    QTemporaryDir m_dir;
    QString m_source;  // the file both servers serve
    QByteArray m_sourceHash;
    ServerProcess m_nginx;
    ServerProcess m_python;
    quint16 m_nginxPort = 0;
    quint16 m_tlsPort = 0;  // the same files over TLS, with a chain of redirects to one of them
    quint16 m_pythonPort = 0;
    // Empty when the Python server runs; otherwise the reason shown when its test is skipped.
    QString m_pythonMissing;
};

using TestFiles::writeFile;

namespace {

// 20983865 bytes. The odd tail keeps the size off every round block boundary.
constexpr qint64 FileSize = 20 * 1024 * 1024 + 12345;

// nginx makes its ETag and Last-Modified of the file's modification time (and size).
bool setModified(const QString &path, const QDateTime &time)
{
    // ReadWrite opens the file without truncating it, and setFileTime() works only on an open
    // file.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

// Hashes the file as a stream, without loading it whole, and returns hex text, or an empty array
// when the file can't be opened.
QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

}

void TestNginx::initTestCase()
{
    if (const QString missing = TlsSite::whyNoNginx(); !missing.isEmpty())
        SKIP_WITHOUT_PEER(missing);
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("www")));

    QByteArray content(FileSize, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    // Fills whole 32-bit words only: 20983865 / 4 gives 5245966 words, and the one byte left over
    // stays zero.
    random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    m_source = m_dir.filePath(QStringLiteral("www/big.bin"));
    QVERIFY(writeFile(m_source, content));
    m_sourceHash = sha256(m_source);

    const QString root = m_dir.path();
    QString why;
    QVERIFY2(TlsSite::makeCertificates(m_dir.filePath(QStringLiteral("certs")), &why), qPrintable(why));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("www/small.bin")), TestFiles::pattern(1024 * 1024, 3)));
    // A port found free can be taken before the server binds it: a few tries with fresh ports.
    for (int attempt = 0; attempt < 3 && m_nginxPort == 0; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const quint16 tlsPort = ServerProcess::freePort();
        // Each request of the TLS site is logged with the number of the connection it came on.
        const QString server = QStringLiteral("  server {\n"
                                              "    listen 127.0.0.1:%2;\n"
                                              "    root %1/www;\n"
                                              "  }\n"
                                              "  log_format hops '$connection $request_uri';\n"
                                              "  server {\n"
                                              "    listen 127.0.0.1:%3 ssl;\n"
                                              "    ssl_certificate %1/certs/valid.pem;\n"
                                              "    ssl_certificate_key %1/certs/valid.key;\n"
                                              "    access_log %1/hops.log hops;\n"
                                              "    root %1/www;\n"
                                              "    location = /one { return 302 /two; }\n"
                                              "    location = /two { return 301 /three; }\n"
                                              "    location = /three { return 307 /small.bin; }\n"
                                              "  }\n").arg(root, QString::number(port), QString::number(tlsPort));
        // Both ports are stored only after a successful start, so a port of zero is what keeps the
        // loop trying, and why holds the reason of the last failed try.
        if (TlsSite::startNginx(m_nginx, root, server, QStringLiteral("127.0.0.1"), {port, tlsPort}, &why)) {
            m_nginxPort = port;
            m_tlsPort = tlsPort;
        }
    }
    QVERIFY2(m_nginxPort != 0, qPrintable(why));

    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without Python the setup still succeeds: only the test that needs this server looks at the
    // reason and skips.
    if (python.isEmpty()) {
        m_pythonMissing = QStringLiteral("python3 is not installed (Debian package python3)");
        return;
    }
    for (int attempt = 0; attempt < 3 && m_pythonPort == 0; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const QString site = QStringLiteral("py");
        QVERIFY(QDir(m_dir.path()).mkpath(site));
        // A second attempt finds the link made by the first, and QFile::link() does not overwrite
        // an existing name.
        QFile::remove(m_dir.filePath(site + QStringLiteral("/big.bin")));
        // A link rather than a copy, so both servers serve the very same bytes and m_sourceHash
        // holds for either.
        QVERIFY(QFile::link(m_source, m_dir.filePath(site + QStringLiteral("/big.bin"))));
        if (m_python.start(python,
                           {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--directory"), m_dir.filePath(QStringLiteral("py"))},
                           QStringLiteral("127.0.0.1"), port, &why))
            m_pythonPort = port;
    }
    if (m_pythonPort == 0)
        m_pythonMissing = QStringLiteral("python3 -m http.server did not start: ") + why;
}

void TestNginx::cleanupTestCase()
{
    m_nginx.stop();
    m_python.stop();
}

// Runs one transfer to its end and reports it as a Result. The handlers are connected before
// start(), so no early signal is lost, and they write to the local result while qWaitFor() runs
// the event loop.
TestNginx::Result TestNginx::download(quint16 port, const QString &path, const QString &savePath,
                                      bool resume, bool downloadNewVersion)
{
    // These three are declared before the transfer that is built on them, so they are destroyed
    // after it.
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    Result result;
    // Complete, or closed by the server before that.
    connect(&transfer, &Transfer::stateChanged, this, [&](Transfer::State state) {
        if (state == Transfer::State::Completed)
            result.finished = true;
    });
    // A close while a new version is waiting is not the end: the serverFileChanged handler still
    // has to decide what happens next.
    connect(&transfer, &Transfer::peerClosed, this, [&] {
        if (!transfer.newVersionWaiting())
            result.finished = true;
    });
    // Queued, so that downloadNewVersion() or stop() runs from the event loop and not inside the
    // transfer's own emission of the signal.
    connect(&transfer, &Transfer::serverFileChanged, this, [&] {
        result.changed = true;
        if (downloadNewVersion)
            transfer.downloadNewVersion();
        else
            transfer.stop();
    }, Qt::QueuedConnection);
    connect(&transfer, &Transfer::failed, this, [&](const Transfer::Failure &f) {
        if (f.kind == Transfer::Failure::ResumeRefused)
            result.refused = true;
        else if (f.kind == Transfer::Failure::WriteFailed)
            result.failure = f.path + QStringLiteral(": ") + f.reason;
        else
            result.failure = f.reason;
    });
    transfer.start(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path), savePath,
                   resume ? Transfer::Mode::Resume : Transfer::Mode::New);
    // A changed file alone ends nothing, since the new version may still be downloading. It counts
    // only once the transfer is back at Idle, as after stop().
    const auto ended = [&] {
        return result.finished || result.refused || !result.failure.isEmpty()
            || (result.changed && transfer.state() == Transfer::State::Idle);
    };
    if (!QTest::qWaitFor(ended, 120000))
        result.failure = QStringLiteral("no end after two minutes");
    // A close by the server also sets finished, so the byte count is what tells a complete
    // download from one cut short.
    if (result.finished && transfer.stored() != transfer.counters().TotalSize)
        result.failure = QStringLiteral("stored %1 of %2 bytes")
                             .arg(transfer.stored())
                             .arg(transfer.counters().TotalSize);
    // All bytes may be stored and the transfer still not have reached Completed; that counts as a
    // failure too.
    if (result.finished && transfer.state() != Transfer::State::Completed)
        result.failure = QStringLiteral("not complete");
    return result;
}

void TestNginx::downloadEndsIdentical_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("existing");  // bytes of the source already in the file, continued
    // -1 means no file beforehand and a new download; any value from 0 up writes that many bytes
    // first and resumes.
    QTest::newRow("whole file") << "whole.bin" << qint64(-1);
    QTest::newRow("continuation") << "continued.bin" << qint64(7654321);
}

void TestNginx::downloadEndsIdentical()
{
    QFETCH(QString, name);
    QFETCH(qint64, existing);
    const QString out = m_dir.filePath(name);
    // The part is written by the test and not by a Transfer, so no validators from an earlier
    // answer come with it. Of 20983865 bytes, 7654321 are there and 13329544 remain to be fetched.
    if (existing >= 0) {
        QFile source(m_source);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(out, source.read(existing)));
    }
    const Result r = download(m_nginxPort, QStringLiteral("/big.bin"), out, existing >= 0);
    QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
    QVERIFY(r.finished);
    QCOMPARE(QFileInfo(out).size(), FileSize);
    QCOMPARE(sha256(out), m_sourceHash);
}

// Python's http.server answers a range request with the whole file. Appending that to the part
// would corrupt it, so the resume must be refused and the 3000000 bytes stay as they were.
void TestNginx::serverIgnoringRangesLeavesFileUnchanged()
{
    if (m_pythonPort == 0)
        SKIP_WITHOUT_PEER(m_pythonMissing);
    const QString out = m_dir.filePath(QStringLiteral("partial.bin"));
    QFile source(m_source);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(writeFile(out, source.read(3000000)));
    const QByteArray before = sha256(out);
    const Result r = download(m_pythonPort, QStringLiteral("/big.bin"), out, true);
    QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
    QVERIFY(r.refused);
    QCOMPARE(QFileInfo(out).size(), qint64(3000000));
    QCOMPARE(sha256(out), before);
}


void TestNginx::resumeAfterTheSourceWasReplaced_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("downloadAgain");
    // The second column matters only when the file was replaced; in the unchanged row no question
    // about a new version may come up.
    QTest::newRow("replaced, download again") << true << true;
    QTest::newRow("replaced, keep the part") << true << false;
    // nginx grants the range for the If-Range it is sent back.
    QTest::newRow("unchanged") << false << false;
}

void TestNginx::resumeAfterTheSourceWasReplaced()
{
    QFETCH(bool, replaced);
    QFETCH(bool, downloadAgain);
    if (const QString why = ScratchMount::whyNoUserAttributes(m_dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    // Each row gets files of its own, so nothing is left over from the row before: "replaced, keep
    // the part" becomes "replaced-replaced,-keep-the-part.bin".
    const QString name = QStringLiteral("replaced-%1.bin").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString source = m_dir.filePath(QStringLiteral("www/") + name);
    const QByteArray first = TestFiles::pattern(3 * 1024 * 1024, 11);
    QVERIFY(writeFile(source, first));
    const QDateTime published = QDateTime::currentDateTimeUtc().addDays(-2);
    QVERIFY(setModified(source, published));

    // An earlier run downloaded the start of the file and kept its validators.
    const QString out = m_dir.filePath(QStringLiteral("out-") + name);
    Result r = download(m_nginxPort, QStringLiteral("/") + name, out, false);
    QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
    // Cuts the finished download of 3145728 bytes in place. Writing a fresh file instead would
    // lose the attributes that the first run attached to it.
    QVERIFY(QFile::resize(out, 1000000));
    const QByteArray part = TestFiles::readFile(out);

    // The server publishes a new version of the same size.
    const QByteArray second = replaced ? TestFiles::pattern(first.size(), 12) : first;
    if (replaced) {
        QVERIFY(writeFile(source, second));
        // Set after writing, because writing moves the time to now. The size is the same as
        // before, so the time, a full day later, is what tells the versions apart.
        QVERIFY(setModified(source, published.addDays(1)));
    }

    r = download(m_nginxPort, QStringLiteral("/") + name, out, true, downloadAgain);
    QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
    QCOMPARE(r.changed, replaced);
    // The condition is (!replaced || downloadAgain): a replaced file that was not fetched again
    // leaves the old part untouched, and the other rows end with the served content, which for an
    // unchanged file equals first.
    QCOMPARE(TestFiles::readFile(out), !replaced || downloadAgain ? second : part);
    // No hidden working file may stay behind beside the output. Names with a leading dot are
    // listed only with QDir::Hidden.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".out-*")}, QDir::Files | QDir::Hidden), QStringList());
}

// Three redirects to the same https site go over the connection, and the TLS session, of the
// first request: nginx logs all four requests with one connection number.
void TestNginx::redirectChainOverOneTlsConnection()
{
    const QString out = m_dir.filePath(QStringLiteral("chain.bin"));
    FileService files;
    Clock clock;
    Winsock winsock;
    // The test's own certificates are trusted only through this environment, so it is set before
    // the transfer starts.
    winsock.setEnvironment(TlsSite::trusting(m_dir.filePath(QStringLiteral("certs"))));
    Transfer transfer(files, clock, winsock);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(transfer.start(QStringLiteral("https://127.0.0.1:%1/one").arg(m_tlsPort), out, Transfer::Mode::New));
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed || !failed.isEmpty(), 30000);
    const QString reason = failed.isEmpty() ? QString() : failed.first().first().value<Transfer::Failure>().reason;
    QVERIFY2(failed.isEmpty(), qPrintable(reason));
    QCOMPARE(TestFiles::readFile(out), TestFiles::pattern(1024 * 1024, 3));

    // nginx writes its log line once the answer is sent, the last one perhaps after the close.
    QStringList lines;
    // The log is read anew at each poll, and the assignment inside the condition leaves the last
    // reading in lines.
    QTRY_VERIFY_WITH_TIMEOUT((lines = QString::fromLatin1(TestFiles::readFile(m_dir.filePath(QStringLiteral("hops.log"))))
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                                     .size() >= 4,
                             10000);
    const QStringList asked = lines.mid(lines.size() - 4);
    // A log line looks like "7 /one", so the text before the first space is the connection number.
    // Building all four expected lines from it checks the order of requests and the shared
    // connection at once.
    const QString connection = asked.first().section(QLatin1Char(' '), 0, 0);
    QCOMPARE(asked, (QStringList{connection + QStringLiteral(" /one"), connection + QStringLiteral(" /two"),
                                 connection + QStringLiteral(" /three"), connection + QStringLiteral(" /small.bin")}));
}

void TestNginx::limitHoldsAgainstAFastServer_data()
{
    QTest::addColumn<bool>("secure");
    QTest::newRow("plain, spliced into the file") << false;
    QTest::newRow("TLS") << true;
}

// nginx sends as fast as loopback carries; limited to 1 MB/s, every second of the download brings
// at most a second's worth and a burst, and not much less.
void TestNginx::limitHoldsAgainstAFastServer()
{
    QFETCH(bool, secure);
    const QString out = m_dir.filePath(QStringLiteral("limited.bin"));
    // Both rows write to the same name, so the output of the earlier one has to go first.
    QFile::remove(out);
    FileService files;
    Clock clock;
    Winsock winsock;
    winsock.setEnvironment(TlsSite::trusting(m_dir.filePath(QStringLiteral("certs"))));
    Transfer transfer(files, clock, winsock);
    const qint64 rate = 1'000'000;
    transfer.setSpeedLimit(rate);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(transfer.start(QStringLiteral("%1://127.0.0.1:%2/big.bin").arg(secure ? "https" : "http").arg(secure ? m_tlsPort : m_nginxPort),
                           out, Transfer::Mode::New));
    // Sampling starts with the first stored bytes, so connecting and the TLS handshake don't count
    // as slow seconds.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.stored() > 0 || !failed.isEmpty(), 10000);
    QVERIFY(failed.isEmpty());
    struct Sample
    {
        double at;
        qint64 stored;
    };
    QList<Sample> samples;
    const double begin = clock.seconds();
    // qWait() runs the event loop, which lets the transfer go on between samples; three seconds at
    // 20 ms give at most about 150 of them.
    while (clock.seconds() - begin < 3.0) {
        samples.append({clock.seconds(), transfer.stored()});
        QTest::qWait(20);
    }
    // At this rate the whole file takes about 21 seconds, so after three the transfer must still
    // be running.
    QCOMPARE(transfer.state(), Transfer::State::Receiving);
    const qint64 burst = rate / 10;
    int windows = 0;
    // Compares every pair of samples about one second apart, so a burst can't hide between fixed
    // seconds. For a span of 1.02 s the bytes must lie between 716000 (816000 less the burst of
    // 100000) and 1120000. Pairs in reverse order have a negative span and are skipped.
    for (const Sample &from : samples) {
        for (const Sample &to : samples) {
            const double span = to.at - from.at;
            if (span < 1.0 || span > 1.05)
                continue;
            ++windows;
            const qint64 bytes = to.stored - from.stored;
            QVERIFY2(bytes <= qint64(double(rate) * span) + burst,
                     qPrintable(QStringLiteral("%1 bytes in %2 s from %3 s").arg(bytes).arg(span).arg(from.at - begin)));
            QVERIFY2(bytes >= qint64(0.8 * double(rate) * span) - burst,
                     qPrintable(QStringLiteral("%1 bytes in %2 s from %3 s").arg(bytes).arg(span).arg(from.at - begin)));
        }
    }
    // Without enough pairs the loop above would pass having checked little or nothing.
    QVERIFY(windows > 20);
    transfer.stop();
    QFile source(m_source);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray got = TestFiles::readFile(out);
    // The limit must not damage the data: what arrived, at least two seconds' worth, has to equal
    // the start of the source.
    QVERIFY(got.size() >= 2 * rate);
    QVERIFY(got == source.read(got.size()));
}

// The guiless main supplies a QCoreApplication, whose event loop the transfers need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestNginx)
#include "tst_nginx.moc"

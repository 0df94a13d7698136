// The main window against servers, networks and disks that misbehave: every failure must leave
// the file whole (or as it was), tell the user, and leave the program ready for the next download.

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Main.h"
#include "common/FaultRelay.h"
#include "common/HeldPort.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "ui/support_mainwindow.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Messages.h"
#include "progress/PictureBox.h"

using End = ScriptedServer::End;
using Reply = ScriptedServer::Reply;
using Step = ScriptedServer::Step;

// QTest stores the values of each data row in a QVariant, which takes a Reply only once it is
// declared as a metatype. The declaration has to stand at global scope and before the first
// addColumn<Reply> or QFETCH of one.
Q_DECLARE_METATYPE(ScriptedServer::Reply)

using namespace TestFiles;
using MainWindowDriver::downloadOver;
using MainWindowDriver::resumeDownload;
using MainWindowDriver::startDownload;

namespace {

// Milliseconds that a check may keep polling before it fails. A check ends as soon as its
// condition holds, so a large value costs time only in a failing run.
constexpr int Timeout = 10000;
const QString Completed = QStringLiteral("Download Completed");
const QString Paused = QStringLiteral("Download Paused");

// Gives the first byte that a request asks for, or -1 when it has no open-ended Range field.
// "bytes=20000-" gives 20000, while "bytes=0-99" gives -1, because the line must end right after
// the dash. The leading line break keeps an If-Range field from matching. Since 0 is a valid
// start, callers tell a first request by a negative value.
qint64 rangeStart(const QByteArray &request)
{
    static const QRegularExpression range(QStringLiteral("\r\nRange: bytes=(\\d+)-\r\n"));
    const auto m = range.match(QString::fromLatin1(request));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Names no validator and offers no ranges, so a test that needs an ETag or Accept-Ranges has to
// build its header itself.
QByteArray header200(qint64 length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(length) + "\r\n\r\n";
}

// Announces everything from the given byte to the end, whatever the caller then sends. The last
// position in Content-Range is inclusive: from 20000 of 60000 gives "bytes 20000-59999/60000" and
// a Content-Length of 40000.
QByteArray header206(qint64 from, qint64 total)
{
    return "HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\n"
           "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(total - 1)
           + "/" + QByteArray::number(total) + "\r\nContent-Length: "
           + QByteArray::number(total - from) + "\r\n\r\n";
}

// The header at once, then the body in pieces a little apart.
Reply trickle(const QByteArray &header, const QByteArray &body, int pieces, End end, int delayMs = 10)
{
    // The header is a step of its own without delay, so it can be read before any of the body has
    // been sent.
    Reply reply{{Step{header, 0}}, end};
    for (int i = 0; i < pieces; ++i) {
        // Multiplying before dividing makes each piece end exactly where the next begins, so no
        // byte is lost to rounding: 100 bytes in 3 pieces are cut at 33 and 66, and the last piece
        // takes 34.
        const qsizetype from = body.size() * i / pieces, to = body.size() * (i + 1) / pieces;
        reply.steps.append(Step{body.mid(from, to - from), delayMs});
    }
    return reply;
}

// A file system mounted for one test, gone again when the test ends however it ends.
class Mount
{
public:
    // Only remembers the folder. Nothing is mounted until tmpfs() succeeds, so an object whose
    // mount was never tried or was refused has nothing to undo.
    explicit Mount(const QString &where)
        : m_where(where)
    {
    }
    ~Mount()
    {
        // MNT_DETACH takes the mount out of the folder tree even while a file on it is still open,
        // where a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_where).constData(), MNT_DETACH);
    }
    // Empty when mounted, else why not.
    QString tmpfs(const QByteArray &options, unsigned long flags = 0)
    {
        // The mount point must exist first. If it could not be made, the mount below fails too and
        // its reason is returned.
        QDir().mkpath(m_where);
        if (::mount("tmpfs", QFile::encodeName(m_where).constData(), "tmpfs", flags, options.constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        // Set only after a successful mount, since the destructor would otherwise try to unmount a
        // folder that this object never mounted.
        m_mounted = true;
        return {};
    }

private:
    QString m_where;
    bool m_mounted = false;
};

}

// Runs the main window against scripted replies, each data row in a temporary folder and with
// services of its own. A test builds its server and its Main as locals, so both are gone before
// cleanup() drops the services and the folder they used. The typical path is to start a download,
// let it fail or pause at a known byte, check window, connection and file, and then call
// expectUsable() to prove that the same window can still download.
class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before every data row, not once per test function, so rows share neither
    // files nor logged messages.
    void init();
    void cleanup();
    void interruptedBodyIsContinued_data();
    void interruptedBodyIsContinued();
    void serverAwayAndBack();
    void errorStatusOnContinuation_data();
    void errorStatusOnContinuation();
    void pauseWithoutLength_data();
    void pauseWithoutLength();
    void refusedContinuationLeavesFileAlone_data();
    void refusedContinuationLeavesFileAlone();
    void fileHoldsContentLengthBytes_data();
    void fileHoldsContentLengthBytes();
    void garbageAnswerWritesNothing_data();
    void garbageAnswerWritesNothing();
    void silentServerCanBeStopped_data();
    void silentServerCanBeStopped();
    void connectionFailureIsReported_data();
    void connectionFailureIsReported();
    void unwritableTargetIsReported_data();
    void unwritableTargetIsReported();
    void fileGoneWhilePausedStaysPaused_data();
    void fileGoneWhilePausedStaysPaused();
    void fiftyPausesEndIdentical();

private:
    // Pause, or Continue when paused.
    void pressPause(Main &main) { QTest::mouseClick(main.Command2, Qt::LeftButton); }
    // A good download to a fresh file completes byte for byte, without a message.
    void expectUsable(Main &main, ScriptedServer &server);

    // Owned by the pair init() and cleanup(). It is valid only between them, and deleting it
    // removes the folder with all that a test left there.
    QTemporaryDir *m_dir = nullptr;
    std::unique_ptr<TestServices> m_services;
    HeldPort m_refusing;  // no one listens there, and no other program can start to
};

void TestFaults::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_services = std::make_unique<TestServices>();
}

void TestFaults::cleanup()
{
    m_services.reset();
    delete m_dir;
    m_dir = nullptr;
}

// Replaces whatever the server was scripted to answer, so it has to come after the checks of the
// failure itself. A check that fails in here returns from this method only: the test is marked as
// failed, but its caller goes on.
void TestFaults::expectUsable(Main &main, ScriptedServer &server)
{
    const QByteArray good = pattern(70000, 99);
    // Counted on entry because callers may arrive with the message of their own failure still in
    // the log. Only a message added by this download is an error.
    const qsizetype messages = m_services->messages.log.size();
    server.setResponder(ScriptedServer::fileResponder(good));
    const QString path = m_dir->filePath(QStringLiteral("afterwards.bin"));
    // A file already at this path would bring up the file-exists prompt instead of a plain start.
    QFile::remove(path);
    startDownload(main, server.url(QStringLiteral("/afterwards.bin")), path);
    QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == Completed, Timeout);
    QCOMPARE(readFile(path), good);
    QCOMPARE(m_services->messages.log.size(), messages);
}

// Each reply ends the connection before the 150000 announced bytes are there. The sent column
// counts body bytes only, without the header, and is thus also the size the file should have while
// the window waits.
void TestFaults::interruptedBodyIsContinued_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("sent");
    // A reset may take bytes with it that were sent but not yet read.
    QTest::addColumn<bool>("lossy");

    const QByteArray body = pattern(150000, 1);
    const QByteArray header = header200(body.size());
    // Twelve pieces of 5000 bytes, 10 ms apart, so the connection ends in the middle of a running
    // transfer and not together with its header.
    QTest::newRow("closed mid-body") << trickle(header, body.left(60000), 12, End::Close) << 60000 << false;
    QTest::newRow("reset mid-body") << trickle(header, body.left(60000), 12, End::Reset) << 60000 << true;
    QTest::newRow("short body in one piece")
        << ScriptedServer::whole(header + body.left(777)) << 777 << false;
    // The edge where nothing is stored yet. The second request is still expected to carry a Range,
    // "bytes=0-", because the test compares its start with the kept size of 0 and not with -1.
    QTest::newRow("closed right after the header") << ScriptedServer::whole(header) << 0 << false;
    // The second request has to ask for the last byte alone, from 149999.
    QTest::newRow("one byte short")
        << ScriptedServer::whole(header + body.left(body.size() - 1)) << int(body.size() - 1) << false;
}

void TestFaults::interruptedBodyIsContinued()
{
    QFETCH(Reply, reply);
    QFETCH(int, sent);
    QFETCH(bool, lossy);
    // Must have the same arguments as in the data function: the rows were cut from those bytes,
    // and the continuation is served from these.
    const QByteArray body = pattern(150000, 1);
    ScriptedServer server;
    QVERIFY(server.start());
    const auto file = ScriptedServer::fileResponder(body);
    // The server has already listed a request when it asks for the answer, so the first one sees a
    // size of 1 and gets the broken reply. Each later one is answered from the whole file.
    server.setResponder([&](const QByteArray &request) {
        return server.requests.size() == 1 ? reply : file(request);
    });
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("cut.bin"));
    startDownload(main, server.url(QStringLiteral("/cut.bin")), path);
    // A reference, so the checks further down read the counters as they are at that moment and not
    // as they were at the start.
    const TransferCounters &c = main.transfer().counters();
    // This state lasts only about a second. The checks that follow must not hand control back to
    // the event loop, or the next attempt could begin under them.
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Waiting, Timeout);

    // The server's end is no success: the window says that it waits and tries again, with the
    // speed at 0 and no time remaining made up.
    QCOMPARE(m_services->winsock.State(), 0);
    QVERIFY(main.lblStatus->isVisible() && !main.Picture1->isVisible());
    // The first wait is a second, give or take a fifth.
    static const QRegularExpression waiting(QStringLiteral("^Connection lost: trying again in [12] s \\(attempt 2\\)$"));
    QVERIFY2(waiting.match(main.lblStatus->text()).hasMatch(), qPrintable(main.lblStatus->text()));
    // Called directly instead of waiting for the timer's next tick, so that speed and remaining
    // time are worked out for the waiting state now.
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0 kB/s"));
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("--:--:--"));
    QVERIFY(!main.cmdRun->isEnabled());
    // The announced length outlives the lost connection.
    QCOMPARE(c.TotalSize, body.size());
    QVERIFY(m_services->messages.log.isEmpty());
    const QByteArray kept = readFile(path);
    // After a reset the exact count is unknown, so the file may be shorter than what was sent but
    // never longer. After an orderly close each byte sent must have been stored.
    if (lossy)
        QVERIFY(kept.size() <= sent);
    else
        QCOMPARE(kept.size(), sent);
    // Whatever its length, the part has to be an unbroken beginning of the body, or continuing at
    // its end would yield a damaged file.
    QCOMPARE(kept, body.left(kept.size()));
    // ReceivedPos counts from 1 and names the next byte to come: with 777 bytes kept it is 778,
    // with none it is 1.
    QCOMPARE(c.ReceivedPos, kept.size() + 1);

    // No one presses anything: the rest comes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == Completed, Timeout);
    QCOMPARE(readFile(path), body);
    QCOMPARE(server.requests.size(), 2);
    // The rest is asked for from what the file really holds, not from what the server sent. After
    // a reset the two can differ.
    QCOMPARE(rangeStart(server.requests[1]), kept.size());
    QVERIFY(m_services->messages.log.isEmpty());
    expectUsable(main, server);
}

// The server goes away mid-download and comes back: the download completes with no click, the
// file identical, and the window said meanwhile that it waits, with the speed at 0.
void TestFaults::serverAwayAndBack()
{
    const QByteArray body = pattern(150000, 2);
    ScriptedServer server;
    QVERIFY(server.start());
    // The ETag given here is what the continuation has to send back in If-Range at the end of the
    // test.
    server.setResponder(ScriptedServer::versionResponder(body, "ETag: \"away-1\"\r\n"));
    FaultRelay relay;
    // The window talks to the relay and the relay to the server, so the connection can be cut or
    // refused while the server itself keeps running and counting requests.
    QVERIFY(relay.start(QStringLiteral("127.0.0.1"), server.serverPort()));
    relay.addFault(FaultRelay::Fault::cut(50000, true));
    Main main(m_services->services());
    main.show();
    QStringList said;
    // The label is read inside the signal, so its text must already be the new one when the signal
    // is emitted. The list keeps one text for each wait, in order.
    connect(&main.transfer(), &Transfer::waiting, this, [&] {
        said += main.lblStatus->text();
        // Away on the first wait, back two seconds later.
        if (said.size() == 1) {
            // Refusing begins during the first wait, which is 1.2 s at most, and lasts 2 s. The
            // second attempt therefore falls into it and leads to a second wait with a different
            // reason.
            QVERIFY(relay.setRefusing(true));
            QTimer::singleShot(2000, &relay, [&] { QVERIFY(relay.setRefusing(false)); });
        }
    });
    const QString path = m_dir->filePath(QStringLiteral("away.bin"));
    startDownload(main, QStringLiteral("http://%1/away.bin").arg(relay.hostName()), path);
    QTRY_VERIFY_WITH_TIMEOUT(said.size() >= 2, Timeout);
    QVERIFY2(said[1].startsWith(QStringLiteral("Connection refused: trying again in ")), qPrintable(said[1]));
    main.timers().tmrTimeLeft_Timer();
    QCOMPARE(main.lblSpeed->text(), QStringLiteral("0 kB/s"));
    // Three times the usual limit, because at least one more wait and then the rest of the body
    // have to pass first.
    QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == Completed, 3 * Timeout);
    QCOMPARE(readFile(path), body);
    QVERIFY(m_services->messages.log.isEmpty());
    // Two requests, although the window tried to connect at least three times: attempts that the
    // relay refused never reached the server.
    QCOMPARE(server.requests.size(), 2);
    // The relay let 50000 bytes of the body through before the cut, and each of them must have
    // been kept.
    QCOMPARE(rangeStart(server.requests[1]), 50000);
    QVERIFY(server.requests[1].contains("\r\nIf-Range: \"away-1\"\r\n"));
}

void TestFaults::errorStatusOnContinuation_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("viaContinue");  // else Resume in the file-exists prompt
    // Each status is tried along both ways into a continuation: the same window going on after a
    // pause, and a new download that finds a part on disk.
    for (const char *status : {"HTTP/1.1 404 Not Found", "HTTP/1.1 403 Forbidden"}) {
        QTest::addRow("continue: %s", status) << QByteArray(status) << true;
        QTest::addRow("resume: %s", status) << QByteArray(status) << false;
    }
}

// A continuation answered with an error status is told as the server's answer, and the header
// view shows that answer, not the one before it; the part stays as it was.
void TestFaults::errorStatusOnContinuation()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, viaContinue);
    const QByteArray body = pattern(60000, 6);
    const QString path = m_dir->filePath(QStringLiteral("gone.bin"));
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder([&](const QByteArray &request) {
        // Only the Continue rows get here. They need a connection that stalls at 20000 bytes, so
        // that the pause lands at a known place. A Resume row already sends a Range with its first
        // request.
        if (rangeStart(request) < 0)
            return ScriptedServer::whole(header200(body.size()) + body.left(20000), End::StayOpen);
        // The five bytes of this error page must not be appended to the part, which the comparison
        // of the file at the end would show.
        return ScriptedServer::whole(status + "\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\ngone!");
    });
    Main main(m_services->services());
    main.show();
    const QString url = server.url(QStringLiteral("/gone.bin"));
    if (viaContinue) {
        startDownload(main, url, path);
        QTRY_COMPARE_WITH_TIMEOUT(main.transfer().stored(), qint64(20000), Timeout);
        // The first press pauses at 20000 bytes. The second one, after the status check, continues
        // and sends the request that is answered with the error.
        pressPause(main);
        QCOMPARE(main.lblStatus->text(), Paused);
        pressPause(main);
    } else {
        // The part has to be on disk before the download starts, since it is what makes the prompt
        // offer Resume.
        QVERIFY(writeFile(path, body.left(5000)));
        resumeDownload(main, url, path);
    }
    // The expected part is taken from the body and not read back from disk, because by now the
    // continuation may already have been answered.
    const QByteArray before = viaContinue ? body.left(20000) : body.left(5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, Timeout);
    QCOMPARE(m_services->messages.log[0].text, QStringLiteral("The server answered: ") + QString::fromLatin1(status));
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Download Failed"));
    QVERIFY2(main.txtHead->toPlainText().startsWith(QString::fromLatin1(status)), qPrintable(main.txtHead->toPlainText()));
    QCOMPARE(main.transfer().state(), Transfer::State::Failed);
    QCOMPARE(readFile(path), before);
    QVERIFY(!main.cmdRun->isEnabled());
}

// The rows show that a validator and "Accept-Ranges: bytes" are both needed: leaving out either
// one, or offering "none", makes the download unpausable. An ETag and a Last-Modified date count
// alike as validator.
void TestFaults::pauseWithoutLength_data()
{
    QTest::addColumn<QByteArray>("fields");  // of the answers, beside their chunks
    QTest::addColumn<bool>("pausable");
    QTest::newRow("ETag and ranges") << QByteArray("ETag: \"n1\"\r\nAccept-Ranges: bytes\r\n") << true;
    QTest::newRow("Last-Modified and ranges")
        << QByteArray("Last-Modified: Tue, 22 Dec 2026 06:00:00 GMT\r\nAccept-Ranges: bytes\r\n") << true;
    QTest::newRow("ETag, no ranges offered") << QByteArray("ETag: \"n1\"\r\n") << false;
    QTest::newRow("ETag, ranges refused") << QByteArray("ETag: \"n1\"\r\nAccept-Ranges: none\r\n") << false;
    QTest::newRow("ranges, no validator") << QByteArray("Accept-Ranges: bytes\r\n") << false;
}

// A body in chunks without a length, as Node's http module sends one: where its answer named a
// validator and offered ranges, Pause closes the connection and Continue asks for the rest; else
// the window says that it cannot pause, and the download goes on.
void TestFaults::pauseWithoutLength()
{
    QFETCH(QByteArray, fields);
    QFETCH(bool, pausable);
    const QByteArray body = pattern(100000, 5);
    constexpr qsizetype First = 20000;
    const QString path = m_dir->filePath(QStringLiteral("chunked.bin"));
    // Chunk sizes are hexadecimal: the first 20000 bytes go out under "4e20" and the remaining
    // 80000 under "13880". A chunk of size 0 ends the body.
    auto chunk = [](const QByteArray &bytes) { return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n"; };
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder([&](const QByteArray &request) {
        const qint64 from = rangeStart(request);
        if (from < 0) {
            // Holds the header and the first chunk, so that cutting the answer at its size leaves
            // exactly 20000 bytes stored during the 1.5 s pause. The connection stays open
            // afterwards, so the end can be told only from the last chunk and not from a close.
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + fields
                                    + "Transfer-Encoding: chunked\r\n\r\n" + chunk(body.left(First));
            // The rest a while later: the test presses Pause in between.
            return ScriptedServer::cut(head + chunk(body.mid(First)) + "0\r\n\r\n", {head.size()}, 1500, End::StayOpen);
        }
        return ScriptedServer::whole("HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\n" + fields
                                         + "Content-Range: bytes " + QByteArray::number(from) + "-"
                                         + QByteArray::number(body.size() - 1) + "/*\r\n"
                                         "Transfer-Encoding: chunked\r\n\r\n" + chunk(body.mid(from)) + "0\r\n\r\n",
                                     End::StayOpen);
    });
    Main main(m_services->services());
    main.show();
    startDownload(main, server.url(QStringLiteral("/chunked.bin")), path);
    // Has to be met within the 1.5 s before the second chunk arrives, since the count then moves
    // on past 20000.
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().stored(), qint64(First), Timeout);
    pressPause(main);
    if (!pausable) {
        // The refusal to pause is told within the click itself, so it is checked without waiting.
        // The transfer then still has to be receiving on the same connection, which the single
        // request at the end confirms.
        QCOMPARE(m_services->messages.log.size(), 1);
        QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Cannot Pause"));
        QCOMPARE(main.transfer().state(), Transfer::State::Receiving);
        QVERIFY(main.Picture1->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), Completed, Timeout);
        QCOMPARE(readFile(path), body);
        QCOMPARE(server.requests.size(), 1);
        return;
    }
    QCOMPARE(main.lblStatus->text(), Paused);
    QCOMPARE(main.transfer().state(), Transfer::State::Paused);
    QCOMPARE(m_services->winsock.State(), 0);
    // Nothing more of the paused connection reaches the file.
    QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient, 1, Timeout);
    QCOMPARE(readFile(path), body.left(First));
    pressPause(main);
    QTRY_COMPARE_WITH_TIMEOUT(main.lblStatus->text(), Completed, Timeout);
    QVERIFY(m_services->messages.log.isEmpty());
    QCOMPARE(readFile(path), body);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(rangeStart(server.requests[1]), First);
    // Only the presence of the field is checked, since the validator in it is an ETag in one row
    // and a date in the other.
    QVERIFY(server.requests[1].contains("\r\nIf-Range: "));
}

void TestFaults::refusedContinuationLeavesFileAlone_data()
{
    QTest::addColumn<QByteArray>("status");
    // Content-Range with {from}, {last} and {total} filled in; empty for none.
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<bool>("wholeBody");
    // Continue after a pause in place of the file-exists prompt's Resume.
    QTest::addColumn<bool>("viaContinue");

    for (bool viaContinue : {false, true}) {
        const char *via = viaContinue ? "continue" : "resume";
        // The placeholders stay unfilled here, because the start is known only from the request:
        // 5000 for Resume and 20000 for Continue. The row name carries the way in front to keep
        // the names distinct.
        auto row = [&](const char *name, const QByteArray &status, const QByteArray &range, bool whole) {
            QTest::addRow("%s: %s", via, name) << status << range << whole << viaContinue;
        };
        // The server ignored the Range and starts over. Appending that body to the part would
        // repeat its beginning.
        row("200 with the whole body", "HTTP/1.1 200 OK", "", true);
        row("206 from the first byte", "HTTP/1.1 206 Partial Content", "bytes 0-{last}/{total}", true);
        // For Resume this becomes "bytes 5001-119999/120000". Accepting it would leave a hole of
        // one byte in the file.
        row("206 a byte late", "HTTP/1.1 206 Partial Content", "bytes {from+1}-{last}/{total}", false);
        // With 120000 bytes the last valid position is 119999, so an end at 120000 contradicts the
        // total beside it.
        row("206 ending past its length", "HTTP/1.1 206 Partial Content", "bytes {from}-{total}/{total}", false);
        row("206 with a garbled range", "HTTP/1.1 206 Partial Content", "bytes {from}-", false);
    }
    // Only a paused transfer knows the length the file is to have.
    QTest::addRow("continue: 206 of another length")
        << QByteArray("HTTP/1.1 206 Partial Content") << QByteArray("bytes {from}-{total}/{total+1}")
        << false << true;
}

void TestFaults::refusedContinuationLeavesFileAlone()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, range);
    QFETCH(bool, wholeBody);
    QFETCH(bool, viaContinue);
    const QByteArray body = pattern(120000, 2);
    const QString path = m_dir->filePath(QStringLiteral("part.bin"));
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder([&](const QByteArray &request) {
        const qint64 from = rangeStart(request);
        // The first connection stalls after a known part, so that the pause lands there.
        if (from < 0)
            return ScriptedServer::whole(header200(body.size()) + body.left(20000), End::StayOpen);
        // The closing brace is part of each placeholder, so {from} does not match inside {from+1}
        // and the order of the replacements does not matter.
        QByteArray r = range;
        r.replace("{from+1}", QByteArray::number(from + 1)).replace("{from}", QByteArray::number(from));
        r.replace("{last}", QByteArray::number(body.size() - 1));
        r.replace("{total+1}", QByteArray::number(body.size() + 1)).replace("{total}", QByteArray::number(body.size()));
        // Rows that claim to start at the first byte really send all of the body. The others send
        // just the rest, so that only the header gives a reason to refuse.
        const QByteArray payload = wholeBody ? body : body.mid(from);
        QByteArray answer = status + "\r\nContent-Type: application/octet-stream\r\n";
        if (!r.isEmpty())
            answer += "Content-Range: " + r + "\r\n";
        answer += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n";
        // Sent in pieces, so part of the payload is still on its way when the header has been
        // refused.
        return trickle(answer, payload, 5, End::Close);
    });
    Main main(m_services->services());
    main.show();
    const QString url = server.url(QStringLiteral("/part.bin"));
    if (viaContinue) {
        startDownload(main, url, path);
        QTRY_COMPARE_WITH_TIMEOUT(main.transfer().stored(), qint64(20000), Timeout);
        pressPause(main);
        QCOMPARE(main.lblStatus->text(), Paused);
    } else {
        QVERIFY(writeFile(path, body.left(5000)));
    }
    // Read before the continuation is asked for. This is the content that the refusal, and a later
    // download to another file, must both leave untouched.
    const QByteArray before = readFile(path);
    // Guards the test itself: with an empty or complete file there would be no continuation to
    // refuse.
    QVERIFY(!before.isEmpty() && before.size() < body.size());
    if (viaContinue)
        pressPause(main);
    else
        resumeDownload(main, url, path);

    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, Timeout);
    QCOMPARE(m_services->messages.log[0].text, QStringLiteral("Server did not accept resuming."));
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("No Resuming Support"));
    QCOMPARE(m_services->messages.log[0].icon, QMessageBox::Critical);
    // Shows that the right start was asked for, so the refusal is about the answer and not the
    // request.
    QCOMPARE(rangeStart(server.requests.last()), before.size());
    QCOMPARE(m_services->winsock.State(), 0);
    QCOMPARE(main.transfer().state(), Transfer::State::Failed);
    QCOMPARE(readFile(path), before);
    expectUsable(main, server);
    // Whatever the refused connection still had in flight went nowhere.
    QCOMPARE(readFile(path), before);
}

void TestFaults::fileHoldsContentLengthBytes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<Reply>("reply");

    const QByteArray body = pattern(90000, 3);
    QTest::newRow("extra in the same piece")
        << 1000 << ScriptedServer::whole(header200(1000) + body.left(1500));
    // Nine pieces of 10000 bytes against 50000 announced: the first five fill the file exactly and
    // the other four are surplus.
    QTest::newRow("extra in later pieces, server stays open")
        << 50000 << trickle(header200(50000), body, 9, End::StayOpen);
    // An announced length of 0 completes with an empty file, and the 100 bytes behind the header
    // belong to nothing.
    QTest::newRow("nothing announced, bytes sent")
        << 0 << ScriptedServer::whole(header200(0) + body.left(100), End::StayOpen);
}

void TestFaults::fileHoldsContentLengthBytes()
{
    QFETCH(int, length);
    QFETCH(Reply, reply);
    const QByteArray body = pattern(90000, 3);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(reply);
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("exact.bin"));
    startDownload(main, server.url(QStringLiteral("/exact.bin")), path);
    QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == Completed, Timeout);
    // The window closed the connection by itself once the count was reached. In two of the rows
    // the server would have kept it open.
    QCOMPARE(m_services->winsock.State(), 0);
    QVERIFY(m_services->messages.log.isEmpty());
    // Completion is a file on disk, also an empty one.
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(readFile(path), body.left(length));
    expectUsable(main, server);
    // Compared again after another download, in case surplus bytes of the first connection were
    // written late.
    QCOMPARE(readFile(path), body.left(length));
}

void TestFaults::garbageAnswerWritesNothing_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("button");  // the file-exists prompt's answer; empty: a new file
    QTest::addColumn<QString>("needle");

    // Each filler line is 112 bytes long and the loop stops at or just past 1 MiB. No blank line
    // follows, so the header is never complete.
    QByteArray endless = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    while (endless.size() < 1024 * 1024)
        endless += "X-Filler: " + QByteArray(100, 'f') + "\r\n";
    const QByteArray random = pattern(256 * 1024, 4);
    // A header end among these bytes by chance would turn the rows into the blank-line case, with
    // a different message.
    QVERIFY(!random.contains("\r\n\r\n"));
    QByteArray randomWithEnd = pattern(2000, 5);
    // Gives the garbage something that looks like a finished header of 900 bytes, so it is judged
    // by its first line and not by a missing end.
    randomWithEnd.insert(900, "\r\n\r\n");

    const std::pair<const char *, QString> choices[] = {
        {"new file", QString()}, {"existing file", QStringLiteral("Command2")},
        {"overwritten file", QStringLiteral("Command1")}};
    // Twelve rows: four kinds of garbage, each for a new file, for a part that is kept and for one
    // to be overwritten.
    for (const auto &[file, button] : choices) {
        QTest::addRow("%s: 1 MiB header without end", file)
            << ScriptedServer::whole(endless, End::StayOpen) << button << "no end to its header";
        QTest::addRow("%s: random bytes", file)
            << ScriptedServer::cut(random, {1000, 70000}, 10, End::StayOpen) << button
            << "no end to its header";
        // Only 4000 bytes and then a close, so the failure comes from the end of the connection
        // and not from the size of the header.
        QTest::addRow("%s: random bytes, then close", file)
            << ScriptedServer::whole(random.left(4000)) << button << "without a complete answer";
        QTest::addRow("%s: random bytes with a blank line", file)
            << ScriptedServer::whole(randomWithEnd, End::StayOpen) << button << "not an HTTP response";
    }
}

void TestFaults::garbageAnswerWritesNothing()
{
    QFETCH(Reply, reply);
    QFETCH(QString, button);
    QFETCH(QString, needle);
    const bool existing = !button.isEmpty();
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(reply);
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("junk.bin"));
    const QString url = server.url(QStringLiteral("/junk.bin"));
    const QByteArray before = pattern(3000, 6);
    if (existing) {
        QVERIFY(writeFile(path, before));
        downloadOver(main, url, path, button);
    } else {
        startDownload(main, url, path);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, Timeout);
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Download Failed"));
    QVERIFY2(m_services->messages.log[0].text.contains(needle), qPrintable(m_services->messages.log[0].text));
    QCOMPARE(m_services->winsock.State(), 0);
    QCOMPARE(main.transfer().state(), Transfer::State::Failed);
    QVERIFY(main.Command1->isEnabled());
    // Holds for Overwrite as well: consenting to replace the file does not touch it before an
    // acceptable header has arrived.
    if (existing)
        QCOMPARE(readFile(path), before);
    else
        QVERIFY(!QFile::exists(path));
    expectUsable(main, server);
    if (existing)
        QCOMPARE(readFile(path), before);
    else
        QVERIFY(!QFile::exists(path));
}

void TestFaults::silentServerCanBeStopped_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<bool>("overwriting");  // an existing file, answered with Overwrite

    const QByteArray body = pattern(40000, 7);
    const QByteArray header = header200(body.size());
    // The reply is left empty because it is never sent: the server does not accept the connection.
    QTest::newRow("never accepted") << Reply{} << false << 0 << false;
    QTest::newRow("accepts and says nothing") << Reply{{}, End::StayOpen} << true << 0 << false;
    // Thirty bytes reach into the second header line, so there is a status line but no end to the
    // header.
    QTest::newRow("half a header")
        << ScriptedServer::whole(header.left(30), End::StayOpen) << true << 0 << false;
    QTest::newRow("part of the body")
        << ScriptedServer::whole(header + body.left(5000), End::StayOpen) << true << 5000 << false;
    // The old file stays until a header is accepted, and is the new part from then on.
    QTest::newRow("overwriting: never accepted") << Reply{} << false << 0 << true;
    QTest::newRow("overwriting: half a header")
        << ScriptedServer::whole(header.left(30), End::StayOpen) << true << 0 << true;
    QTest::newRow("overwriting: part of the body")
        << ScriptedServer::whole(header + body.left(5000), End::StayOpen) << true << 5000 << true;
}

void TestFaults::silentServerCanBeStopped()
{
    QFETCH(Reply, reply);
    QFETCH(bool, accepting);
    QFETCH(int, bodyBytes);
    QFETCH(bool, overwriting);
    const QByteArray body = pattern(40000, 7);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setReply(reply);
    // Has to be set before the download starts, or the server could take the connection first.
    if (!accepting)
        server.pauseAccepting();
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("quiet.bin"));
    // Longer than the new part of 5000 bytes, so a file that was written over without being
    // emptied would still show its old tail.
    const QByteArray old = pattern(60000, 8);
    if (overwriting) {
        QVERIFY(writeFile(path, old));
        downloadOver(main, server.url(QStringLiteral("/quiet.bin")), path, QStringLiteral("Command1"));
    } else {
        startDownload(main, server.url(QStringLiteral("/quiet.bin")), path);
    }
    // The kernel completes the connection whether or not the server takes it.
    QTRY_COMPARE_WITH_TIMEOUT(m_services->winsock.State(), int(Winsock::sckConnected), Timeout);
    // Waits until the server has the request and can send its reply. A connection that was never
    // accepted brings no request to wait for.
    if (accepting)
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, Timeout);
    // In the rows without body bytes this holds at once. In the others it makes sure that Stop
    // comes after the 5000 bytes are stored.
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().stored(), qint64(bodyBytes), Timeout);

    QTest::mouseClick(main.Command3, Qt::LeftButton);
    QCOMPARE(m_services->messages.log.size(), 1);
    QCOMPARE(m_services->messages.log[0].text, QStringLiteral("Transfer Aborted!"));
    QCOMPARE(m_services->winsock.State(), 0);
    // Stopping clears the announced size, unlike a lost connection that is going to be tried
    // again.
    QCOMPARE(main.transfer().counters().TotalSize, 0);
    QVERIFY(main.Command1->isEnabled());
    // Three outcomes: a part that was begun is kept, also in place of the old file. Without a body
    // byte the old file is unchanged, and where there was none, none is left.
    if (bodyBytes > 0)
        QCOMPARE(readFile(path), body.left(bodyBytes));
    else if (overwriting)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(!QFile::exists(path));
    m_services->messages.log.clear();
    // Needed before the next download, which would otherwise sit in a connection that the server
    // never takes.
    server.resumeAccepting();
    expectUsable(main, server);
}

void TestFaults::connectionFailureIsReported_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("overwriting");  // an existing file, answered with Overwrite

    QVERIFY(m_refusing.port() != 0);
    const QString refusing = QStringLiteral("127.0.0.1:%1").arg(m_refusing.port());
    QTest::newRow("refused") << refusing << false;
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails on any
    // network.
    QTest::newRow("unknown host") << QStringLiteral("fetchmere-test.invalid") << false;
    QTest::newRow("refused, overwriting") << refusing << true;
}

void TestFaults::connectionFailureIsReported()
{
    QFETCH(QString, host);
    QFETCH(bool, overwriting);
    // Not the target of the failing download. It is there only for the good download at the end.
    ScriptedServer server;
    QVERIFY(server.start());
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("nowhere.bin"));
    const QString url = QStringLiteral("http://") + host + QStringLiteral("/nowhere.bin");
    const QByteArray old = pattern(2000, 9);
    if (overwriting) {
        QVERIFY(writeFile(path, old));
        downloadOver(main, url, path, QStringLiteral("Command1"));
    } else {
        startDownload(main, url, path);
    }
    // Long enough for a slow resolver and for the socket's own connect timeout.
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, 40000);
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Connection Failed"));
    // The message names the host as it was typed, including the port in the rows that have one.
    QVERIFY2(m_services->messages.log[0].text.contains(host), qPrintable(m_services->messages.log[0].text));
    QCOMPARE(m_services->winsock.State(), 0);
    QVERIFY(main.Command1->isEnabled());
    if (overwriting)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(!QFile::exists(path));
    expectUsable(main, server);
}

void TestFaults::unwritableTargetIsReported_data()
{
    QTest::addColumn<QString>("kind");
    // What the user is told, in the system's words.
    QTest::addColumn<int>("reason");
    QTest::newRow("disk fills up") << QStringLiteral("full") << ENOSPC;
    QTest::newRow("read-only volume") << QStringLiteral("read-only") << EROFS;
    QTest::newRow("folder without write permission") << QStringLiteral("no permission") << EACCES;
}

void TestFaults::unwritableTargetIsReported()
{
    QFETCH(QString, kind);
    QFETCH(int, reason);
    const QString folder = m_dir->filePath(QStringLiteral("target"));
    // A local, so the file system is unmounted when the test returns, before cleanup() removes the
    // folder around it. The window is declared later and is thus gone even earlier.
    Mount mount(folder);
    // The guard below reads this by reference when the test ends. It can be set up before the
    // permissions change and does nothing unless they did.
    bool locked = false;
    // Given back however the test ends, so that the sandbox can be removed.
    const auto unlock = qScopeGuard([&] {
        if (locked)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner);
    });
    if (kind == QLatin1String("no permission")) {
        if (::geteuid() == 0)
            QSKIP("Running as root, which writes to any folder whatever its permissions.");
        QVERIFY(QDir().mkpath(folder));
        // Reading and entering stay allowed, so only the missing write permission can be the
        // reason for the refusal.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        locked = true;
    } else {
        const bool full = kind == QLatin1String("full");
        // 64 KiB are 65536 bytes. The body comes in 30 pieces of 10000, so six of them fit and the
        // seventh would pass the limit. The read-only mount needs no such limit to fail, as
        // nothing can be created on it.
        const QString why = mount.tmpfs("size=64k", full ? 0 : MS_RDONLY);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("A small tmpfs cannot be mounted here (%1); mounting "
                                            "needs root or CAP_SYS_ADMIN.").arg(why)));
    }
    const QByteArray body = pattern(300000, 8);
    ScriptedServer server;
    QVERIFY(server.start());
    // Without a length the free space cannot be checked first: the disk fills up while writing.
    const QByteArray header = kind == QLatin1String("full")
        ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
        : header200(body.size());
    server.setReply(trickle(header, body, 30, End::Close));
    Main main(m_services->services());
    main.show();
    const QString path = folder + QStringLiteral("/big.bin");
    startDownload(main, server.url(QStringLiteral("/big.bin")), path);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, Timeout);
    // A folder that cannot be written at all is refused by the save dialog, which stays open.
    if (kind != QLatin1String("full")) {
        const QString said = m_services->messages.log[0].text;
        QVERIFY2(said.contains(folder), qPrintable(said));
        QVERIFY2(said.contains(kind == QLatin1String("read-only") ? QStringLiteral("read-only volume")
                                                                 : QStringLiteral("no permission")),
                 qPrintable(said));
        // The user can choose another folder at once. Nothing was started: the transfer is idle
        // and the server has seen no request. As the dialog is still open, this branch returns
        // without the usual good download.
        QVERIFY(main.saveDialog() && main.saveDialog()->isVisible());
        QCOMPARE(main.transfer().state(), Transfer::State::Idle);
        QVERIFY(server.requests.isEmpty());
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("Cannot Save File"));
    QVERIFY2(m_services->messages.log[0].text.contains(path), qPrintable(m_services->messages.log[0].text));
    // The expected words come from strerror() and not from fixed text, so the check also holds
    // where the system speaks another language.
    QVERIFY2(m_services->messages.log[0].text.contains(QString::fromLocal8Bit(std::strerror(reason))),
             qPrintable(m_services->messages.log[0].text));
    QCOMPARE(m_services->winsock.State(), 0);
    QCOMPARE(main.transfer().state(), Transfer::State::Failed);
    QVERIFY(main.lblStatus->text() != Completed);
    // What did fit is the start of the file and nothing else.
    const QByteArray kept = readFile(path);
    // How much fits depends on the file system, so no exact size is expected, only that the file
    // is cut short and has no foreign bytes in it.
    QVERIFY(kept.size() < body.size());
    QCOMPARE(kept, body.left(kept.size()));
    expectUsable(main, server);
}

void TestFaults::fileGoneWhilePausedStaysPaused_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("deleted") << false;
    QTest::newRow("replaced by a folder") << true;
}

void TestFaults::fileGoneWhilePausedStaysPaused()
{
    QFETCH(bool, folder);
    const QByteArray body = pattern(100000, 9);
    ScriptedServer server;
    QVERIFY(server.start());
    // The connection stalls after 5000 bytes, so the pause lands at a known place. This reply
    // would serve any further request too, but none may come.
    server.setReply(ScriptedServer::whole(header200(body.size()) + body.left(5000), End::StayOpen));
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("gone.bin"));
    startDownload(main, server.url(QStringLiteral("/gone.bin")), path);
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().stored(), qint64(5000), Timeout);
    pressPause(main);
    // A copy and not a reference, since it is to hold the values from the moment of the pause for
    // comparison after each failed Continue.
    const TransferCounters kept = main.transfer().counters();
    QVERIFY(QFile::remove(path));
    if (folder)
        QVERIFY(QDir().mkdir(path));

    // The second round shows that a failed Continue leaves the window really paused: the same
    // button must try to continue again and add exactly one more message, not pause something.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        pressPause(main);
        QCOMPARE(m_services->messages.log.size(), attempt);
        QVERIFY2(m_services->messages.log.last().text.contains(path), qPrintable(m_services->messages.log.last().text));
        QCOMPARE(m_services->winsock.State(), 0);
        QCOMPARE(main.lblStatus->text(), Paused);
        QVERIFY(main.lblStatus->isVisible());
        QCOMPARE(main.transfer().counters().ReceivedPos, kept.ReceivedPos);
        QCOMPARE(main.transfer().counters().TotalSize, kept.TotalSize);
    }
    // Neither attempt reached the server: the missing file was noticed before a connection was
    // made.
    QCOMPARE(server.requests.size(), 1);
    // Nothing was put in the file's place. A folder standing there remains a folder, and a deleted
    // file is not created anew.
    QCOMPARE(QFileInfo(path).isDir(), folder);
    QCOMPARE(QFileInfo::exists(path), folder);
    m_services->messages.log.clear();
    expectUsable(main, server);
}

void TestFaults::fiftyPausesEndIdentical()
{
    constexpr int Cycles = 50;
    const QByteArray body = pattern(200000, 10);
    // Each connection but the last brings one piece of its own size and then falls silent,
    // so that every pause lands at a known place.
    QList<qsizetype> ends;
    // Becomes the running end of each piece. Piece sizes vary from 1 to 3000 bytes: 1, 998, 1995
    // and 2992 give the ends 1, 999, 2994 and 5986.
    qsizetype at = 0;
    for (int i = 0; i <= Cycles; ++i)
        ends.append(at += 1 + (i * 997) % 3000);
    // Each paused piece must leave something to fetch, or the download would complete before the
    // last pause.
    QVERIFY(ends.last() < body.size());

    ScriptedServer server;
    QVERIFY(server.start());
    const auto rest = ScriptedServer::fileResponder(body);
    server.setResponder([&](const QByteArray &request) {
        // Counts the current request too, so request n brings the piece that ends at ends[n - 1].
        const qsizetype n = server.requests.size();
        if (n > Cycles)
            return rest(request);
        // The first request has no Range and gives -1, which is lifted to 0 here. Request 2 starts
        // at 1 and gets the 998 bytes up to 999.
        const qint64 from = qMax<qint64>(rangeStart(request), 0);
        // Both headers announce everything up to the end of the body, so after its one piece the
        // transfer goes on waiting for more instead of completing.
        const QByteArray header = n == 1 ? header200(body.size()) : header206(from, body.size());
        return ScriptedServer::whole(header + body.mid(from, ends[n - 1] - from), End::StayOpen);
    });
    Main main(m_services->services());
    main.show();
    const QString path = m_dir->filePath(QStringLiteral("fifty.bin"));
    startDownload(main, server.url(QStringLiteral("/fifty.bin")), path);
    const Transfer &t = main.transfer();
    for (int i = 0; i < Cycles; ++i) {
        // Names the cycle and the count reached in the failure text, which a plain timeout among
        // fifty rounds would not tell.
        QVERIFY2(QTest::qWaitFor([&] { return t.stored() == ends[i]; }, Timeout),
                 qPrintable(QStringLiteral("cycle %1: %2 of %3 bytes").arg(i).arg(t.stored()).arg(ends[i])));
        pressPause(main);
        QCOMPARE(main.lblStatus->text(), Paused);
        QCOMPARE(m_services->winsock.State(), 0);
        // Read while paused: every byte counted as stored has to be in the file by then, as the
        // next request starts from that count.
        QCOMPARE(readFile(path), body.left(ends[i]));
        pressPause(main);
        QVERIFY(!main.lblStatus->isVisible());
    }
    QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == Completed, Timeout);
    QCOMPARE(readFile(path), body);
    QCOMPARE(server.requests.size(), Cycles + 1);
    // The first request asks for the whole file. Each later one starts exactly where the pause
    // before it ended, so no byte is fetched twice or left out.
    QCOMPARE(rangeStart(server.requests[0]), -1);
    for (int i = 1; i <= Cycles; ++i)
        QCOMPARE(rangeStart(server.requests[i]), ends[i - 1]);
    QVERIFY(m_services->messages.log.isEmpty());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"

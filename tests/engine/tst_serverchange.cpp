/*
 * Checks how a Transfer continues a partly stored file when the server's copy may have changed
 * since: it asks the user, refuses, or carries on. The first two tests run over real sockets and
 * real files against a ScriptedServer, and so wait on the event loop. The later ones build on
 * MemoryFiles, FakeConnection and ManualClock, where a delivery or a clock step takes effect
 * before the next line runs. Nearly every test follows one path: store part of a version, ask for
 * the rest, feed an answer, then compare the state, the files and the kept attributes. A version
 * that has not been accepted must leave the old part and its attributes as they were.
 */
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/MissingPeer.h"
#include "common/ScratchMount.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "platform/FileAttributes.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Request.h"
#include "transfer/Transfer.h"

namespace {

using State = Transfer::State;

constexpr int FileSize = 200000;
// Also the point where inTwoPieces splits the body, so the first piece alone is enough to reach
// it.
constexpr int PausedAt = 60000;  // at least this much of the old version is stored before the pause

const QByteArray Monday = "Mon, 21 Dec 2026 06:00:00 GMT";
const QByteArray Tuesday = "Tue, 22 Dec 2026 06:00:00 GMT";

// PauseAndContinue goes on with the same Transfer object; Restart destroys it and resumes with a
// new one, which has just the file and what was kept with it.
enum class Over { PauseAndContinue, Restart };
enum class Outcome {
    Asked,      // serverFileChanged: the new version whole, or the old part untouched
    Refused,    // the old part untouched
    Continued,  // the same version: continued to the end
};

// One case for changedBetweenConnections. The rows set members by designated initializers, so a
// new member must keep the order used there. The defaults stand for an answer without validators,
// of unchanged length, from a server that honours If-Range.
struct Versions
{
    QByteArray oldFields = {};
    QByteArray newFields = {};
    int newSize = FileSize;
    bool honourIfRange = true;
    QByteArray ifRange = {};  // the If-Range line the continuation carries; empty for none
    Outcome outcome = Outcome::Asked;
    // Compared just where outcome is Refused.
    Transfer::Failure::Kind refusal = Transfer::Failure::ChangedOnServer;
};

// The version's answer in two pieces: the header with the first bytes of the body, and the rest
// after the delay.
ScriptedServer::Responder inTwoPieces(const QByteArray &content, const QByteArray &fields, bool honourIfRange,
                                      int delayMs, ScriptedServer::End end)
{
    // Captures by value: the server calls the responder long after the arguments passed here are
    // gone.
    return [=](const QByteArray &request) {
        const ScriptedServer::Reply reply
            = ScriptedServer::versionResponder(content, fields, honourIfRange)(request);
        const QByteArray all = reply.steps.first().bytes;
        // The 4 skips the blank line's CR LF CR LF, so bodyStart is the first body byte. The split
        // counts from the body of this answer, not of the file: a continuation from 60000 of
        // 200000 gets 60000 bytes at once and the other 80000 after the delay.
        const qsizetype bodyStart = all.indexOf("\r\n\r\n") + 4;
        return ScriptedServer::cut(all, {bodyStart + PausedAt}, delayMs, end);
    };
}

}

// Needed for QFETCH and addColumn to carry the type in a QVariant, and it has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Versions)
Q_DECLARE_METATYPE(Over)

class TestServerChange : public QObject
{
    Q_OBJECT
private slots:
    void changedBetweenConnections_data();
    void changedBetweenConnections();
    void keptAfterCompletion_data();
    void keptAfterCompletion();
    void freeSpaceCheckedFirst_data();
    void freeSpaceCheckedFirst();
    void wholeAnswerToIfRange_data();
    void wholeAnswerToIfRange();
    void newVersionWhileItArrives();
    void newVersionDropped_data();
    void newVersionDropped();
    void startedOverByItsOwnAttempt_data();
    void startedOverByItsOwnAttempt();
};

void TestServerChange::changedBetweenConnections_data()
{
    QTest::addColumn<Versions>("v");
    QTest::addColumn<Over>("over");
    QTest::addColumn<bool>("downloadAgain");  // the answer, where the question is asked

    // Multiplies each case: twice for pause and restart, and twice again for the two answers where
    // the question is asked. Two Asked cases give 8 rows and the four others 8 more.
    const auto add = [](const char *name, const Versions &v) {
        for (Over over : {Over::PauseAndContinue, Over::Restart}) {
            const char *how = over == Over::Restart ? "restart" : "pause";
            if (v.outcome != Outcome::Asked) {
                // The last value is a filler, as downloadAgain is not read for these outcomes.
                QTest::addRow("%s, %s", name, how) << v << over << true;
                continue;
            }
            QTest::addRow("%s, %s, download again", name, how) << v << over << true;
            QTest::addRow("%s, %s, keep the part", name, how) << v << over << false;
        }
    };
    add("same size, new ETag",
        {.oldFields = "ETag: \"v1\"\r\nLast-Modified: " + Monday + "\r\n",
         .newFields = "ETag: \"v2\"\r\nLast-Modified: " + Monday + "\r\n",
         .ifRange = "If-Range: \"v1\"\r\n"});
    add("same size, new Last-Modified only",
        {.oldFields = "Last-Modified: " + Monday + "\r\n", .newFields = "Last-Modified: " + Tuesday + "\r\n",
         .ifRange = "If-Range: " + Monday + "\r\n"});
    // HTTP does not allow a weak ETag in If-Range, so ifRange stays empty and the request carries
    // a bare Range. The change can then show only in the answer's own validators, and the expected
    // end is a refusal, not the question.
    add("same size, weak ETag only",
        {.oldFields = "ETag: W/\"v1\"\r\n", .newFields = "ETag: W/\"v2\"\r\n", .outcome = Outcome::Refused});
    // With no validator to compare, the length is the one thing that differs: 201000 against
    // 200000. The reason expected is therefore ResumeRefused and not ChangedOnServer.
    add("no validators, new length",
        {.newSize = FileSize + 1000, .outcome = Outcome::Refused,
         .refusal = Transfer::Failure::ResumeRefused});
    // The range is served although the condition no longer holds, so bytes of the new version
    // would be appended to the old part if the answer's ETag were not compared with the kept one.
    add("new ETag, a server that ignores If-Range",
        {.oldFields = "ETag: \"v1\"\r\n", .newFields = "ETag: \"v2\"\r\n", .honourIfRange = false,
         .ifRange = "If-Range: \"v1\"\r\n", .outcome = Outcome::Refused});
    add("unchanged", {.oldFields = "ETag: \"v1\"\r\n", .newFields = "ETag: \"v1\"\r\n",
                      .ifRange = "If-Range: \"v1\"\r\n", .outcome = Outcome::Continued});
}

void TestServerChange::changedBetweenConnections()
{
    QFETCH(Versions, v);
    QFETCH(Over, over);
    QFETCH(bool, downloadAgain);

    const QByteArray oldVersion = TestFiles::pattern(FileSize, 1);
    // Different seeds make the two versions differ in their bytes, so a file mixed from both fails
    // the comparisons below.
    const QByteArray newVersion = v.outcome == Outcome::Continued ? oldVersion : TestFiles::pattern(v.newSize, 2);
    QTemporaryDir dir;
    // After a restart the validators can come only from the attributes on the file; without them
    // the expected If-Range line could not be sent. The row without validators has nothing to lose
    // and runs anywhere.
    if (over == Over::Restart && !v.oldFields.isEmpty()) {
        if (const QString why = ScratchMount::whyNoUserAttributes(dir.path()); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    }
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    ScriptedServer server;
    QVERIFY(server.start());
    // The rest much later: the test pauses in between.
    server.setResponder(inTwoPieces(oldVersion, v.oldFields, true, 600000, ScriptedServer::End::StayOpen));
    const QString url = server.url(QStringLiteral("/f.bin"));

    FileService files;
    Clock clock;
    Winsock firstConnection;
    auto first = std::make_unique<Transfer>(files, clock, firstConnection);
    QVERIFY(first->start(url, path, Transfer::Mode::New));
    // The second piece is due after 600 s, far beyond this timeout, so the pause always falls in
    // the middle of the file.
    QTRY_VERIFY_WITH_TIMEOUT(first->stored() >= PausedAt, 20000);
    QVERIFY(first->pause());
    // The bytes really on the disk, not PausedAt, give the offset expected in the Range line
    // below.
    const QByteArray part = TestFiles::readFile(path);
    QCOMPARE(part, oldVersion.left(part.size()));

    // The answer to the question may come while the new version still arrives.
    server.setResponder(inTwoPieces(newVersion, v.newFields, v.honourIfRange, 300, ScriptedServer::End::Close));
    // Declared before the Transfer that uses it, so that it is destroyed after it.
    Winsock secondConnection;
    std::unique_ptr<Transfer> second;
    Transfer *transfer = first.get();
    if (over == Over::Restart) {
        // The old object has to go first, as at the end of a program run: two transfers must not
        // hold the same file.
        first.reset();
        second = std::make_unique<Transfer>(files, clock, secondConnection);
        transfer = second.get();
    }
    // The spies attach to the object that continues, and before it starts, so no early signal is
    // missed.
    QSignalSpy changed(transfer, &Transfer::serverFileChanged);
    QSignalSpy failed(transfer, &Transfer::failed);
    QVERIFY(over == Over::Restart ? transfer->start(url, path, Transfer::Mode::Resume)
                                  : transfer->continueDownload());
    // The first request was the original download; the second is the continuation.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, 10000);

    const QByteArray host = server.hostName().toLatin1();
    // Compares the whole request byte for byte, so the order of the header lines counts too. The
    // If-Range line, where there is one, comes straight after Range. A change to the headers a
    // Transfer sends has to be repeated here.
    QCOMPARE(server.requests.last(),
             "GET " + Request::OriginForm(url) + " HTTP/1.1\r\nHost: " + host
                 + "\r\nAccept: *.*, */*\r\nRange: bytes=" + QByteArray::number(part.size()) + "-\r\n" + v.ifRange
                 + "User-Agent: Quorvel Software Downloader\r\nReferer: " + host
                 + "\r\nConnection: keep-alive\r\n\r\n");

    switch (v.outcome) {
    case Outcome::Continued:
        QTRY_COMPARE_WITH_TIMEOUT(transfer->state(), State::Completed, 20000);
        QCOMPARE(TestFiles::readFile(path), oldVersion);
        break;
    case Outcome::Refused:
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QCOMPARE(failed.first().first().value<Transfer::Failure>().kind, v.refusal);
        QCOMPARE(TestFiles::readFile(path), part);
        break;
    case Outcome::Asked:
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 20000);
        // The question alone must not touch the file: until it is answered, the path still holds
        // the old part.
        QCOMPARE(TestFiles::readFile(path), part);
        // The header of the answer, as Show Header shows it, holds the new validators.
        QVERIFY(transfer->counters().HeaderText.contains(v.newFields.trimmed()));
        if (downloadAgain) {
            // Works whether or not the second piece, 300 ms behind the first, has already arrived.
            QVERIFY(transfer->downloadNewVersion());
            QTRY_COMPARE_WITH_TIMEOUT(transfer->state(), State::Completed, 20000);
            QCOMPARE(TestFiles::readFile(path), newVersion);
            // The attributes must now describe the new version. Left at the old values, they would
            // make a later continuation send the wrong validator.
            const KeptAttributes kept = FileAttributes::read(path);
            // The status line is put in front so that the fields can be parsed like a real header,
            // which gives the expected values in the same form as the kept ones.
            const FileValidators sent = FileValidators::fromHeader("HTTP/1.1 200 OK\r\n" + v.newFields);
            QCOMPARE(kept.etag, sent.etag);
            QCOMPARE(kept.lastModified, sent.lastModified);
            QCOMPARE(kept.completeLength, qint64(newVersion.size()));
        } else {
            transfer->stop();
            QCOMPARE(transfer->state(), State::Idle);
            QCOMPARE(TestFiles::readFile(path), part);
        }
        break;
    }
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.bin")});
}

void TestServerChange::keptAfterCompletion_data()
{
    QTest::addColumn<bool>("vfat");
    QTest::newRow("temporary folder") << false;
    QTest::newRow("vfat") << true;
}

// Reads the attributes of a completed file with getfattr, a separate program, so that the names
// and values are checked independently of FileAttributes. On vfat, which has no user attributes,
// the download must complete all the same and simply keep none.
void TestServerChange::keptAfterCompletion()
{
    QFETCH(bool, vfat);
    QTemporaryDir dir;
    // Outlives the FileService and the Transfer declared below, so the image is still mounted
    // while they are being destroyed.
    std::unique_ptr<ScratchMount> mount;
    QString folder = dir.path();
    if (vfat) {
        mount = std::make_unique<ScratchMount>(ScratchMount::Kind::Vfat, 8 * 1024 * 1024);
        // A missing tool and a mount that fails are reported differently, so this has to be asked
        // before mounted().
        if (mount->toolMissing())
            SKIP_WITHOUT_PEER(mount->why());
        if (!mount->mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a vfat image here: ") + mount->why()));
        folder = mount->path();
    } else if (const QString why = ScratchMount::whyNoUserAttributes(folder); !why.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    }
    const QString getfattr = QStandardPaths::findExecutable(QStringLiteral("getfattr"));
    if (getfattr.isEmpty())
        SKIP_WITHOUT_PEER(QStringLiteral("getfattr (Debian package attr) is not installed"));

    const QByteArray content = TestFiles::pattern(FileSize, 5);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(ScriptedServer::versionResponder(content, "ETag: \"v1\"\r\nLast-Modified: " + Monday + "\r\n"));
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    const QString path = folder + QStringLiteral("/F.BIN");
    // The query stands for something private: the URL kept with the file must end at /f.bin, and
    // the last check looks for the token in the whole dump.
    QVERIFY(transfer.start(server.url(QStringLiteral("/f.bin?token=secret")), path, Transfer::Mode::New));
    QTRY_COMPARE_WITH_TIMEOUT(transfer.state(), State::Completed, 20000);
    QCOMPARE(TestFiles::readFile(path), content);

    QProcess dump;
    // -d prints the values as well as the names, and --absolute-names keeps getfattr from
    // stripping the leading slash of the path.
    dump.start(getfattr, {QStringLiteral("--absolute-names"), QStringLiteral("-d"), path});
    QVERIFY(dump.waitForFinished());
    const QByteArray listed = dump.readAllStandardOutput();
    if (vfat) {
        QVERIFY2(!listed.contains("user."), listed.constData());
        return;
    }
    // getfattr puts values in quotes and escapes the quotes inside them, so the ETag \"v1\" is
    // listed with backslashes. The newline added in the check makes sure that nothing follows the
    // value.
    for (const QByteArray &line : {"user.xdg.origin.url=\"" + server.url(QStringLiteral("/f.bin")).toLatin1() + "\"",
                                   QByteArray("user.fetchmere.etag=\"\\\"v1\\\"\""),
                                   "user.fetchmere.last-modified=\"" + Monday + "\"",
                                   "user.fetchmere.complete-length=\"" + QByteArray::number(FileSize) + "\""})
        QVERIFY2(listed.contains(line + "\n"), (line + " not in\n" + listed).constData());
    QVERIFY(!listed.contains("token"));
}

namespace {

const QString Url = QStringLiteral("http://h/f.bin");
const QString Out = QStringLiteral("/data/f.bin");

// Each field passed in must bring its own CR LF; the last one added here is the blank line that
// ends the header. With empty fields the answer has no length and no validators.
QByteArray header(const QByteArray &status, const QByteArray &fields)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\n" + fields + "\r\n";
}

// A part of the old version on the disk, with what an earlier run kept of it.
void existingPart(MemoryFiles &files, const QByteArray &part, const QByteArray &etag)
{
    // The tests pass the first 600 bytes of a 1000-byte version, which is what their "bytes
    // 600-999/1000" answers continue. The kept address equals Url, so the part belongs to the
    // download being resumed.
    files.files[Out] = part;
    files.keep(Out, {.originUrl = Url, .etag = etag, .completeLength = 1000});
}

}

void TestServerChange::freeSpaceCheckedFirst_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("free");  // -1: the file system cannot say
    QTest::addColumn<qint64>("needed");  // -1: the answer is stored

    // 600 bytes are stored and 400 are to come, so the limit for a continuation lies between 399
    // and 400 free bytes, not at 1000.
    const QByteArray tail = "Content-Range: bytes 600-999/1000\r\nContent-Length: 400\r\n";
    QTest::newRow("new file fits exactly") << false << header("200 OK", "Content-Length: 1000\r\n")
                                           << qint64(1000) << qint64(-1);
    QTest::newRow("new file a byte too large") << false << header("200 OK", "Content-Length: 1000\r\n")
                                               << qint64(999) << qint64(1000);
    QTest::newRow("continuation needs the rest only")
        << true << header("206 Partial Content", "ETag: \"a\"\r\n" + tail) << qint64(400) << qint64(-1);
    QTest::newRow("continuation's rest too large")
        << true << header("206 Partial Content", "ETag: \"a\"\r\n" + tail) << qint64(399) << qint64(400);
    // The stale part stays until the new version replaces it: all of the new one must fit.
    QTest::newRow("new version needs its whole length")
        << true << header("200 OK", "ETag: \"b\"\r\nContent-Length: 1000\r\n") << qint64(999) << qint64(1000);
    QTest::newRow("no length: nothing to compare") << false << header("200 OK", {}) << qint64(10) << qint64(-1);
    QTest::newRow("file system cannot say") << false << header("200 OK", "Content-Length: 1000\r\n")
                                            << qint64(-1) << qint64(-1);
}

// The length the answer announces is compared with the free space before a byte is stored. Exactly
// enough is enough.
void TestServerChange::freeSpaceCheckedFirst()
{
    QFETCH(bool, resume);
    QFETCH(QByteArray, answer);
    QFETCH(qint64, free);
    QFETCH(qint64, needed);

    const QByteArray oldPart = TestFiles::pattern(600, 3);
    MemoryFiles files;
    if (resume)
        existingPart(files, oldPart, "\"a\"");
    // For -1 the member is left unset, which stands for a file system that gives no figure; the
    // download then goes ahead.
    if (free >= 0)
        files.freeBytes = free;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(transfer.start(Url, Out, resume ? Transfer::Mode::Resume : Transfer::Mode::New));
    // Header and body bytes come in one delivery, so a check made after the first write would
    // leave a trace in files.
    connection.deliver(answer + QByteArray(100, 'x'));
    if (needed < 0) {
        QCOMPARE(failed.size(), 0);
        QCOMPARE(transfer.state(), State::Receiving);
        return;
    }
    QCOMPARE(failed.size(), 1);
    const auto f = failed.first().first().value<Transfer::Failure>();
    QCOMPARE(f.kind, Transfer::Failure::NotEnoughSpace);
    QCOMPARE(f.needed, needed);
    QCOMPARE(f.available, free);
    QCOMPARE(transfer.state(), State::Failed);
    QCOMPARE(connection.State(), 0);
    // Nothing written: no new file, the old part as it was, nothing beside it.
    QCOMPARE(files.files.keys(), resume ? QStringList{Out} : QStringList{});
    if (resume)
        QCOMPARE(files.files[Out], oldPart);
}

void TestServerChange::wholeAnswerToIfRange_data()
{
    QTest::addColumn<QByteArray>("keptEtag");
    QTest::addColumn<QByteArray>("fields");  // of the 200
    QTest::addColumn<bool>("newVersion");    // else refused as a server that grants no ranges
    const QByteArray monday = "Last-Modified: " + Monday + "\r\n";
    QTest::newRow("another ETag") << QByteArray("\"a\"") << QByteArray("ETag: \"b\"\r\n") << true;
    // A 200 to a request with If-Range says that the condition failed, so without validators the
    // answer counts as a new version.
    QTest::newRow("no validators") << QByteArray("\"a\"") << QByteArray() << true;
    // The ETag matches, so the 200 cannot mean a change: the server just does not serve ranges.
    QTest::newRow("the kept ETag") << QByteArray("\"a\"") << QByteArray("ETag: \"a\"\r\n") << false;
    QTest::newRow("the kept date, no ETag") << QByteArray() << monday << false;
    // The ETag outweighs the date: Monday matches, but "b" against "a" makes it a new version.
    QTest::newRow("the kept date, another ETag") << QByteArray("\"a\"") << "ETag: \"b\"\r\n" + monday << true;
}

void TestServerChange::wholeAnswerToIfRange()
{
    QFETCH(QByteArray, keptEtag);
    QFETCH(QByteArray, fields);
    QFETCH(bool, newVersion);
    const QByteArray oldPart = TestFiles::pattern(600, 3);
    MemoryFiles files;
    files.files[Out] = oldPart;
    files.keep(Out, {.originUrl = Url, .etag = keptEtag, .lastModified = Monday});
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy changed(&transfer, &Transfer::serverFileChanged);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(transfer.start(Url, Out, Transfer::Mode::Resume));
    // Precondition for the rows: had the request carried no condition, a 200 would say nothing
    // about a change.
    QVERIFY(connection.sent.last().contains("\r\nIf-Range: "));
    // All 1000 bytes arrive at once, and still the old part must stay, as nobody has accepted the
    // new version.
    connection.deliver(header("200 OK", fields + "Content-Length: 1000\r\n") + TestFiles::pattern(1000, 4));
    QCOMPARE(changed.size(), newVersion ? 1 : 0);
    QCOMPARE(transfer.newVersionWaiting(), newVersion);
    if (!newVersion) {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<Transfer::Failure>().kind, Transfer::Failure::ResumeRefused);
    }
    QCOMPARE(files.files[Out], oldPart);
}

// Follows a new version that is accepted halfway: 300 bytes come with the question, 300 more
// before the answer, and the last 400 after it.
void TestServerChange::newVersionWhileItArrives()
{
    const QByteArray oldPart = TestFiles::pattern(600, 3);
    const QByteArray newVersion = TestFiles::pattern(1000, 4);
    MemoryFiles files;
    existingPart(files, oldPart, "\"a\"");
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy changed(&transfer, &Transfer::serverFileChanged);
    QSignalSpy completed(&transfer, &Transfer::stateChanged);
    QVERIFY(transfer.start(Url, Out, Transfer::Mode::Resume));
    const QByteArray fields = "ETag: \"b\"\r\nLast-Modified: " + Tuesday + "\r\nContent-Length: 1000\r\n";
    connection.deliver(header("200 OK", fields) + newVersion.left(300));

    QCOMPARE(changed.size(), 1);
    QVERIFY(transfer.newVersionWaiting());
    QVERIFY(transfer.counters().HeaderText.contains("ETag: \"b\"\r\nLast-Modified: " + Tuesday));
    // While the user is asked, the old part stays and the new version gathers beside it.
    QCOMPARE(files.files[Out], oldPart);
    QCOMPARE(files.files[Out + QStringLiteral(".new")], newVersion.left(300));
    // The new validators are kept with the side file from the start, so they move with it when it
    // replaces the part.
    QCOMPARE(files.attributes[Out + QStringLiteral(".new")].etag, QByteArray("\"b\""));
    // No pause while the question is open; the ways out are accepting, stopping or starting
    // another download.
    QVERIFY(!transfer.pause());
    connection.deliver(newVersion.mid(300, 300));

    QVERIFY(transfer.downloadNewVersion());
    QVERIFY(!transfer.newVersionWaiting());
    // Accepting puts the 600 gathered bytes in the part's place at once, without waiting for the
    // rest and without a new request.
    QCOMPARE(files.files.keys(), QStringList{Out});
    QCOMPARE(files.files[Out], newVersion.left(600));
    connection.deliver(newVersion.mid(600));
    QCOMPARE(transfer.state(), State::Completed);
    QCOMPARE(files.files[Out], newVersion);
    const KeptAttributes kept = files.attributes[Out];
    QCOMPARE(kept.etag, QByteArray("\"b\""));
    QCOMPARE(kept.lastModified, Tuesday);
    QCOMPARE(kept.completeLength, qint64(1000));
}

void TestServerChange::newVersionDropped_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<State>("state");
    QTest::newRow("kept the part: stop") << QStringLiteral("stop") << State::Idle;
    QTest::newRow("the disk fills up") << QStringLiteral("full") << State::Failed;
    QTest::newRow("another download") << QStringLiteral("start") << State::Connecting;
    QTest::newRow("complete before the answer, then stop") << QStringLiteral("complete") << State::Idle;
    // Its attempt ends before the answer: the part is continued, from its length and for its version.
    QTest::newRow("chunks cut before the answer") << QStringLiteral("cut") << State::Waiting;
    QTest::newRow("silent 30 s before the answer") << QStringLiteral("silent") << State::Waiting;
}

// Ends the open question in each way but acceptance. Whatever the way, the side file goes and the
// old part stays with its own ETag.
void TestServerChange::newVersionDropped()
{
    QFETCH(QString, how);
    const QByteArray oldPart = TestFiles::pattern(600, 3);
    const QByteArray newVersion = TestFiles::pattern(1000, 4);
    MemoryFiles files;
    existingPart(files, oldPart, "\"a\"");
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QVERIFY(transfer.start(Url, Out, Transfer::Mode::Resume));
    // 12c is 300 in hexadecimal. No closing chunk follows, so the later close counts as a cut and
    // not as the end of the file.
    if (how == QLatin1String("cut"))
        connection.deliver(header("200 OK", "ETag: \"b\"\r\nTransfer-Encoding: chunked\r\n") + "12c\r\n"
                           + newVersion.left(300) + "\r\n");
    else
        connection.deliver(header("200 OK", "ETag: \"b\"\r\nContent-Length: 1000\r\n") + newVersion.left(300));
    QVERIFY(transfer.newVersionWaiting());
    if (how == QLatin1String("cut")) {
        connection.closeByPeer();
    } else if (how == QLatin1String("silent")) {
        clock.advance(30);
    } else if (how == QLatin1String("stop")) {
        transfer.stop();
    } else if (how == QLatin1String("full")) {
        // 300 bytes are gathered and 300 more would make 600, past the 500 allowed, so the write
        // of the new version fails.
        files.capacity = 500;
        connection.deliver(newVersion.mid(300, 300));
    } else if (how == QLatin1String("start")) {
        QVERIFY(transfer.start(QStringLiteral("http://h/other.bin"), QStringLiteral("/data/other.bin"),
                               Transfer::Mode::New));
    } else {
        // Even a complete new version waits for the answer: the state stays Receiving, and a stop
        // then drops all 1000 bytes.
        connection.deliver(newVersion.mid(300));
        QVERIFY(transfer.newVersionWaiting());
        QCOMPARE(transfer.state(), State::Receiving);
        transfer.stop();
    }
    QTEST(transfer.state(), "state");
    QVERIFY(!transfer.newVersionWaiting());
    QVERIFY(!transfer.downloadNewVersion());
    QCOMPARE(files.files.keys(), QStringList{Out});
    QCOMPARE(files.files[Out], oldPart);
    QCOMPARE(files.attributes[Out].etag, QByteArray("\"a\""));
    if (transfer.state() != State::Waiting)
        return;
    // The count returns to the old part's 600 from the new version's 300, and the next Range
    // starts there.
    QCOMPARE(transfer.stored(), qint64(oldPart.size()));
    QVERIFY(clock.advanceToNext());
    QVERIFY(connection.sent.last().contains("\r\nRange: bytes=600-\r\nIf-Range: \"a\"\r\n"));
}

void TestServerChange::startedOverByItsOwnAttempt_data()
{
    // The text also steers the test: "no length" at its start picks the header, and "rest" at its
    // end means the whole file is expected.
    QTest::addColumn<QString>("then");
    QTest::addColumn<State>("state");
    QTest::newRow("the whole file arrives") << QStringLiteral("rest") << State::Completed;
    QTest::newRow("cut past the part") << QStringLiteral("past, cut") << State::Waiting;
    QTest::newRow("cut short of the part") << QStringLiteral("cut") << State::Waiting;
    QTest::newRow("paused short of the part") << QStringLiteral("pause") << State::Paused;
    QTest::newRow("stopped short of the part") << QStringLiteral("stop") << State::Idle;
    // Without a length the close ends the answer; short of the part, it was cut all the same.
    QTest::newRow("no length, closed past the part") << QStringLiteral("no length, rest") << State::Completed;
    QTest::newRow("no length, closed short of the part") << QStringLiteral("no length, cut") << State::Waiting;
    // A length no longer than the part brings nothing it lacks: refused as ever.
    QTest::newRow("a length short of the part") << QStringLiteral("short length") << State::Failed;
    // Asked for by the user, the continuation is refused as ever.
    QTest::newRow("continued by the user") << QStringLiteral("user") << State::Failed;
}

// The download's own attempt after a cut meets a server that answers its range with the whole
// file of the kept version: that answer gathers beside the part, takes its place once it is
// longer, and is dropped for the part while it is not.
void TestServerChange::startedOverByItsOwnAttempt()
{
    QFETCH(QString, then);
    QFETCH(State, state);
    const QByteArray file = TestFiles::pattern(1000, 5);
    MemoryFiles files;
    // The part is the true beginning of the file, so every later state can be compared with a
    // prefix of it.
    existingPart(files, file.left(600), "\"a\"");
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy changed(&transfer, &Transfer::serverFileChanged);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(transfer.start(Url, Out, Transfer::Mode::Resume));
    // Brings the part to 700 bytes. The range promised 400 and only 100 came, so the close counts
    // as a cut and a retry is scheduled.
    connection.deliver(header("206 Partial Content", "ETag: \"a\"\r\nContent-Range: bytes 600-999/1000\r\n")
                       + file.mid(600, 100));
    connection.closeByPeer();
    QCOMPARE(transfer.state(), State::Waiting);
    // Pausing and continuing turns the next request into the user's own; it is the same request,
    // but a 200 to it is refused.
    if (then == QLatin1String("user")) {
        QVERIFY(transfer.pause());
        QVERIFY(transfer.continueDownload());
    } else {
        QVERIFY(clock.advanceToNext());
    }
    QVERIFY(connection.sent.last().contains("\r\nRange: bytes=700-\r\nIf-Range: \"a\"\r\n"));
    const QByteArray whole = header("200 OK", then.startsWith(QLatin1String("no length")) ? QByteArray("ETag: \"a\"\r\n")
                                              : then == QLatin1String("short length")
                                                  ? QByteArray("ETag: \"a\"\r\nContent-Length: 400\r\n")
                                                  : QByteArray("ETag: \"a\"\r\nContent-Length: 1000\r\n"));
    // Refused at the header: a length of 400 could never outgrow the 700 bytes stored. The 300
    // body bytes sent along must not reach any file.
    if (then == QLatin1String("user") || then == QLatin1String("short length")) {
        connection.deliver(whole + file.left(300));
        QTEST(transfer.state(), "state");
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<Transfer::Failure>().kind, Transfer::Failure::ResumeRefused);
        QCOMPARE(files.files.keys(), QStringList{Out});
        QCOMPARE(files.files[Out], file.left(700));
        return;
    }
    connection.deliver(whole + file.left(300));
    QCOMPARE(transfer.state(), State::Receiving);
    // While the whole answer gathers, the count shows its 300 bytes and not the 700 of the part.
    QCOMPARE(transfer.stored(), qint64(300));
    QVERIFY(!transfer.newVersionWaiting());
    QCOMPARE(files.files[Out], file.left(700));
    QCOMPARE(files.files[Out + QStringLiteral(".new")], file.left(300));

    if (then == QLatin1String("rest")) {
        connection.deliver(file.mid(300));
    } else if (then == QLatin1String("no length, rest")) {
        connection.deliver(file.mid(300));
        connection.closeByPeer();
    } else if (then == QLatin1String("no length, cut")) {
        // 400 bytes in all, still fewer than 700, so the close cannot be taken for the end of the
        // file.
        connection.deliver(file.mid(300, 100));
        connection.closeByPeer();

    } else if (then == QLatin1String("past, cut")) {
        // 300 and 500 make 800, more than the 700 of the part, so the replacement happens here,
        // before the close.
        connection.deliver(file.mid(300, 500));
        QCOMPARE(files.files.keys(), QStringList{Out});
        QCOMPARE(files.files[Out], file.left(800));
        connection.closeByPeer();
    } else if (then == QLatin1String("cut")) {
        connection.closeByPeer();
    } else if (then == QLatin1String("pause")) {
        QVERIFY(transfer.pause());
    } else {
        transfer.stop();
    }
    QCOMPARE(transfer.state(), state);
    // It is the version already kept, so there is neither a question nor a failure to report.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(files.files.keys(), QStringList{Out});
    // 1000 when the file is complete, 800 when the answer had outgrown the part before the cut,
    // and otherwise the 700 the part had before this attempt.
    const qint64 kept = then.endsWith(QLatin1String("rest")) ? 1000 : then == QLatin1String("past, cut") ? 800 : 700;
    QCOMPARE(files.files[Out], file.left(kept));
    QCOMPARE(files.attributes[Out].etag, QByteArray("\"a\""));
    if (state == State::Idle)
        return;
    QCOMPARE(transfer.stored(), kept);
    if (state == State::Completed)
        return;
    // The next continuation asks from the file as it is.
    QVERIFY(transfer.continueDownload());
    // Asking from 300, the length of the dropped answer, would fetch bytes the part already has;
    // the offset has to match the file on the disk.
    QVERIFY(connection.sent.last().contains("\r\nRange: bytes=" + QByteArray::number(kept) + "-\r\n"));
}

QTEST_GUILESS_MAIN(TestServerChange)
#include "tst_serverchange.moc"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

namespace {

// The files on disk, but every byte through writeAt: the plain path.
class PlainFiles : public FileService
{
public:
    bool allowsDirectWrites() const override { return false; }
};

}

// The body moved from the socket straight into the file stores the same file as the body
// written chunk by chunk, wherever the pieces of the answer fall around the end of its header.
class TestDirectBody : public QObject
{
    Q_OBJECT
private slots:
    void sameFileEitherWay_data();
    void sameFileEitherWay();
    void partReplacedByALink_data();
    void partReplacedByALink();

private:
    struct Outcome
    {
        QByteArray file;
        qint64 stored = -1;
        Transfer::State state = Transfer::State::Idle;
        int moves = 0;  // MovedToFile events
    };
    Outcome download(FileService &files, const ScriptedServer::Reply &reply,
                     const QByteArray &existing);

    QTemporaryDir m_dir;
};

void TestDirectBody::sameFileEitherWay_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("existing");  // a file to continue; empty for a new download
    QTest::addColumn<qsizetype>("cut");

    const QByteArray body = TestFiles::pattern(300000, 5);
    const QByteArray kept = TestFiles::pattern(1000, 9);
    const QByteArray rest = TestFiles::pattern(200000, 11);
    const QByteArray withLength = ScriptedServer::response200(body);
    const QByteArray overrun = withLength + "bytes past the announced length";
    const QByteArray closeEnded = "HTTP/1.0 200 OK\r\n\r\n" + body;
    const QByteArray continued = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-"
        + QByteArray::number(kept.size() + rest.size() - 1) + "/"
        + QByteArray::number(kept.size() + rest.size()) + "\r\nContent-Length: "
        + QByteArray::number(rest.size()) + "\r\n\r\n" + rest;

    const auto add = [](const char *name, const QByteArray &answer, const QByteArray &existing) {
        const qsizetype headerEnd = answer.indexOf("\r\n\r\n") + 4;
        for (qsizetype cut = headerEnd - 4; cut <= headerEnd + 4; ++cut)
            QTest::addRow("%s, cut at header end %+lld", name, qlonglong(cut - headerEnd))
                << answer << existing << cut;
    };
    add("with length", withLength, QByteArray());
    add("past its length", overrun, QByteArray());
    add("ended by the close", closeEnded, QByteArray());
    add("continued", continued, kept);
}

TestDirectBody::Outcome TestDirectBody::download(FileService &files,
                                                 const ScriptedServer::Reply &reply,
                                                 const QByteArray &existing)
{
    const QString path = m_dir.filePath(QStringLiteral("out.bin"));
    QFile::remove(path);
    if (!existing.isEmpty())
        TestFiles::writeFile(path, existing);
    ScriptedServer server;
    server.start();
    server.setReply(reply);
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    Outcome outcome;
    connect(&winsock, &Winsock::MovedToFile, this, [&] { ++outcome.moves; });
    transfer.start(server.url(QStringLiteral("/f")), path,
                   existing.isEmpty() ? Transfer::Mode::New : Transfer::Mode::Resume);
    if (!QTest::qWaitFor([&] {
            return transfer.state() == Transfer::State::Completed
                || transfer.state() == Transfer::State::Failed;
        }, 20000))
        qWarning("the download did not end");
    outcome.file = TestFiles::readFile(path);
    outcome.stored = transfer.stored();
    outcome.state = transfer.state();
    return outcome;
}

void TestDirectBody::sameFileEitherWay()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, existing);
    QFETCH(qsizetype, cut);
    // The second cut leaves bytes that arrive after the header, for the direct path to take.
    const ScriptedServer::Reply reply = ScriptedServer::cut(answer, {cut, cut + 100000}, 30);

    FileService direct;
    Outcome moved = download(direct, reply, existing);
    // A machine too busy to read for the pauses between the pieces gets them all in one read,
    // and then nothing is left to move.
    for (int again = 0; again < 3 && moved.moves == 0; ++again)
        moved = download(direct, reply, existing);
    PlainFiles plainFiles;
    const Outcome plain = download(plainFiles, reply, existing);

    QCOMPARE(plain.state, Transfer::State::Completed);
    QCOMPARE(moved.state, plain.state);
    QCOMPARE(moved.stored, plain.stored);
    QCOMPARE(moved.file.size(), plain.file.size());
    QVERIFY(moved.file == plain.file);
    QVERIFY(moved.moves > 0);
    QCOMPARE(plain.moves, 0);
}

void TestDirectBody::partReplacedByALink_data()
{
    QTest::addColumn<bool>("direct");
    QTest::newRow("moved from the socket") << true;
    QTest::newRow("written chunk by chunk") << false;
}

// A part that another program replaces by a link while the body arrives is not written through
// the link: the download fails as a write that was refused, and what the link points to is
// untouched.
void TestDirectBody::partReplacedByALink()
{
    QFETCH(bool, direct);
    const QString path = m_dir.filePath(QStringLiteral("swapped.bin"));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere.txt"));
    QFile::remove(path);
    QVERIFY(TestFiles::writeFile(elsewhere, "someone else's file\n"));
    const QByteArray answer = ScriptedServer::response200(TestFiles::pattern(300000, 3));
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n") + 4;
    ScriptedServer server;
    server.start();
    server.setReply(ScriptedServer::cut(answer, {headerEnd + 1000}, 1500));
    Clock clock;
    Winsock winsock;
    FileService directFiles;
    PlainFiles plainFiles;
    Transfer transfer(direct ? directFiles : static_cast<FileService &>(plainFiles), clock, winsock);
    transfer.start(server.url(QStringLiteral("/f")), path, Transfer::Mode::New);
    QVERIFY(QTest::qWaitFor([&] { return transfer.stored() > 0; }, 20000));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(elsewhere, path));
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(QTest::qWaitFor([&] { return transfer.state() != Transfer::State::Receiving; }, 20000));
    QCOMPARE(transfer.state(), Transfer::State::Failed);
    QCOMPARE(failed.size(), 1);
    const auto failure = failed.at(0).at(0).value<Transfer::Failure>();
    QCOMPARE(failure.kind, Transfer::Failure::WriteFailed);
    QVERIFY2(failure.reason.startsWith(QStringLiteral("The file has been replaced by something that is not a regular file")),
             qPrintable(failure.reason));
    QCOMPARE(TestFiles::readFile(elsewhere), QByteArray("someone else's file\n"));
}

QTEST_GUILESS_MAIN(TestDirectBody)
#include "tst_directbody.moc"

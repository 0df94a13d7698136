/*
 * Tests what the main window does when a download cannot simply go ahead: the file changed on the
 * server since the part was stored, or the disk has too little room. Each test sets up a scripted
 * server and recorded services, starts the download through MainWindowDriver, and then waits for
 * the question or message to be recorded. The checks that follow compare the file on disk with
 * what was there before, since a refused download must leave it untouched. Folder and services are
 * made anew for every row, and a test is skipped where the system cannot provide the file
 * attributes or the mount it needs.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/ScratchMount.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "platform/gui/CommandButton.h"
#include "platform/FileAttributes.h"
#include "platform/FreeSpace.h"
#include "progress/SizeTexts.h"
#include "ui/support_mainwindow.h"

using namespace TestFiles;

namespace {

constexpr int Timeout = 20000;
const QString Completed = QStringLiteral("Download Completed");

// The disk as it is, except for the free space it reports.
class ReportedSpace : public FileService
{
public:
    explicit ReportedSpace(qint64 bytes) : m_bytes(bytes) {}
    // The same figure for every path, so the outcome does not depend on the real disk.
    std::optional<qint64> freeSpace(const QString &) override { return m_bytes; }

private:
    qint64 m_bytes;
};

// The answer's header and first bytes at once, the rest a little later.
ScriptedServer::Responder inTwoPieces(const QByteArray &content, const QByteArray &fields, bool honourIfRange)
{
    // Captures by copy, because the responder is called by the server after this function has
    // returned.
    return [=](const QByteArray &request) {
        const QByteArray all = ScriptedServer::versionResponder(content, fields, honourIfRange)(request)
                                   .steps.first().bytes;
        // The rest a second later: a program that keeps only the part has dropped the
        // connection long before, even on a loaded machine.
        return ScriptedServer::cut(all, {all.indexOf("\r\n\r\n") + 4 + 20000}, 1000);
    };
}

}

class TestChangePrompt : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void serverFileChanged_data();
    void serverFileChanged();
    void partialAnswerOfAnotherVersion();
    void notEnoughSpace_data();
    void notEnoughSpace();

private:
    // A part of the old version left by an earlier run, with what that run kept.
    QString earlierPart(const QString &url, const QByteArray &part);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServices> m_services;
};

void TestChangePrompt::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_services = std::make_unique<TestServices>();
}

void TestChangePrompt::cleanup()
{
    m_services.reset();
    m_dir.reset();
}

QString TestChangePrompt::earlierPart(const QString &url, const QByteArray &part)
{
    // The part is written first because the attributes are attached to the existing file. The
    // recorded length of 100000 is also that of the new version, so the length cannot give the
    // change away and the ETag has to. An empty result means the setup failed, which the callers
    // check.
    const QString path = m_dir->filePath(QStringLiteral("f.bin"));
    if (!writeFile(path, part)
        || FileAttributes::write(path, {.originUrl = url, .etag = "\"v1\"", .completeLength = 100000})
               != FileAttributes::Outcome::Stored)
        return {};
    return path;
}

void TestChangePrompt::serverFileChanged_data()
{
    QTest::addColumn<bool>("downloadAgain");
    QTest::addColumn<bool>("answeredLate");  // the question stays open until the new version is all here
    QTest::newRow("download again") << true << false;
    QTest::newRow("keep the part") << false << false;
    QTest::newRow("download again, answered once all has arrived") << true << true;
    QTest::newRow("keep the part, answered once all has arrived") << false << true;
}

void TestChangePrompt::serverFileChanged()
{
    QFETCH(bool, downloadAgain);
    QFETCH(bool, answeredLate);
    // The ETag of the old version is kept in the file's attributes. Without them there is nothing
    // to compare, and the question under test would not come up.
    if (const QString why = ScratchMount::whyNoUserAttributes(m_dir->path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QByteArray part = pattern(40000, 1);
    const QByteArray newVersion = pattern(100000, 2);
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(inTwoPieces(newVersion, "ETag: \"v2\"\r\n", true));
    const QString url = server.url(QStringLiteral("/f.bin"));
    const QString path = earlierPart(url, part);
    QVERIFY(!path.isEmpty());

    Main main(m_services->services());
    main.show();
    QByteArray whileAsked;
    // All three are set before the download starts, since the question can come as soon as the
    // header has arrived. whileAsked captures the file as it is at that moment, to show that the
    // part was not touched before the user answered.
    m_services->messages.acceptQuestions = downloadAgain;
    m_services->messages.answerSoon = !answeredLate;
    m_services->messages.whileAsked = [&] { whileAsked = readFile(path); };
    MainWindowDriver::resumeDownload(main, url, path);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.questions.size(), 1, Timeout);
    const Messages::Question &q = m_services->messages.questions.first();
    QVERIFY2(q.text.startsWith(QStringLiteral("The file on the server has changed since this download started")),
             qPrintable(q.text));
    QCOMPARE(q.acceptText, QStringLiteral("Download Again"));
    QCOMPARE(whileAsked, part);
    // The part holds bytes 0 to 39999, so the request continues at 40000, on condition that the
    // version is still "v1".
    QVERIFY(server.requests.first().contains("\r\nRange: bytes=40000-\r\nIf-Range: \"v1\"\r\n"));
    // Show Header shows the validators as the server sent them.
    QVERIFY(main.txtHead->toPlainText().contains(QStringLiteral("ETag: \"v2\"")));
    if (answeredLate) {
        // The whole answer came in beside the file while the question was open: it decides nothing.
        QTRY_COMPARE_WITH_TIMEOUT(main.transfer().stored(), qint64(newVersion.size()), Timeout);
        // All 100000 bytes are counted as stored, yet the file under the real name is still the
        // 40000-byte part.
        QCOMPARE(readFile(path), part);
        QVERIFY(main.lblStatus->text() != Completed);
        QCOMPARE(m_services->messages.openBoxes(), 1);
        m_services->messages.answerOpen();
    }

    if (downloadAgain) {
        QTRY_VERIFY_WITH_TIMEOUT(main.lblStatus->isVisible() && main.lblStatus->text() == Completed, Timeout);
        QCOMPARE(readFile(path), newVersion);
        QCOMPARE(FileAttributes::read(path).etag, QByteArray("\"v2\""));
    } else {
        QCOMPARE(main.transfer().state(), Transfer::State::Idle);
        QVERIFY(main.Command1->isEnabled());
        // The connection was dropped before the rest of the answer came: none of it can land.
        if (!answeredLate)
            QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient, 1, Timeout);
        QCOMPARE(readFile(path), part);
        QVERIFY(main.lblStatus->text() != Completed);
    }
    QVERIFY(m_services->messages.log.isEmpty());
    // Hidden files are listed too, so a leftover side file with a dot name would show up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.bin")});
}

void TestChangePrompt::partialAnswerOfAnotherVersion()
{
    if (const QString why = ScratchMount::whyNoUserAttributes(m_dir->path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + why));
    const QByteArray part = pattern(40000, 1);
    ScriptedServer server;
    QVERIFY(server.start());
    // With false the server ignores If-Range and sends a partial answer that carries "v2". Those
    // bytes cannot be joined to the old part, so a message is expected instead of a question, and
    // the part must survive.
    server.setResponder(ScriptedServer::versionResponder(pattern(100000, 2), "ETag: \"v2\"\r\n", false));
    const QString url = server.url(QStringLiteral("/f.bin"));
    const QString path = earlierPart(url, part);
    QVERIFY(!path.isEmpty());
    Main main(m_services->services());
    main.show();
    MainWindowDriver::resumeDownload(main, url, path);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, Timeout);
    QCOMPARE(m_services->messages.log[0].title, QStringLiteral("File Changed on Server"));
    QVERIFY(m_services->messages.questions.isEmpty());
    QCOMPARE(readFile(path), part);
    QVERIFY(main.Command1->isEnabled());
}

void TestChangePrompt::notEnoughSpace_data()
{
    QTest::addColumn<bool>("smallDisk");  // a small tmpfs; else the file service reports the space
    QTest::addColumn<bool>("resume");
    QTest::newRow("new file, small disk") << true << false;
    QTest::newRow("continuation, small disk") << true << true;
    QTest::newRow("new file, reported space") << false << false;
}

void TestChangePrompt::notEnoughSpace()
{
    QFETCH(bool, smallDisk);
    QFETCH(bool, resume);
    // Declared ahead of the server and the main window, so it is destroyed after them and the disk
    // outlasts its users.
    std::unique_ptr<ScratchMount> mount;
    QString folder = m_dir->path();
    if (smallDisk) {
        mount = std::make_unique<ScratchMount>(ScratchMount::Kind::Tmpfs, 64 * 1024);
        if (!mount->mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here: ") + mount->why()));
        folder = mount->path();
    }
    ReportedSpace reported(1500);
    // Has to be set before services() is called for the main window below.
    if (!smallDisk)
        m_services->files = &reported;
    const QByteArray body = pattern(300000, 5);
    const QByteArray part = body.left(10000);
    const QString path = folder + QStringLiteral("/big.bin");
    if (resume)
        QVERIFY(writeFile(path, part));
    // Measured after the part has been written, so the space it takes up is already left out of
    // the figure.
    const qint64 free = smallDisk ? FreeSpace::availableFor(path).value_or(-1) : 1500;
    // A continuation needs room for the remainder alone: 300000 - 10000 = 290000 bytes, still far
    // more than the 65536-byte tmpfs holds. A new file needs the full 300000.
    const qint64 needed = body.size() - (resume ? part.size() : 0);

    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder(ScriptedServer::fileResponder(body));
    Main main(m_services->services());
    main.show();
    if (resume)
        MainWindowDriver::resumeDownload(main, server.url(QStringLiteral("/big.bin")), path);
    else
        MainWindowDriver::startDownload(main, server.url(QStringLiteral("/big.bin")), path);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->messages.log.size(), 1, Timeout);
    const Messages::Message &m = m_services->messages.log[0];
    QCOMPARE(m.title, QStringLiteral("Not Enough Space"));
    // Both sizes go through the program's own formatter, so the text matches only if the program
    // worked out the same two numbers.
    QCOMPARE(m.text, QStringLiteral("There is not enough free space for \"%1\": it needs %2, and %3 is free. "
                                    "Nothing was written.")
                         .arg(path, PROBas::FormatSize(needed), PROBas::FormatSize(free)));
    QCOMPARE(main.transfer().state(), Transfer::State::Failed);
    QVERIFY(main.Command1->isEnabled());
    // Being refused must leave no trace: the old part keeps its 10000 bytes, and a new download
    // does not even leave an empty file.
    if (resume)
        QCOMPARE(readFile(path), part);
    else
        QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestChangePrompt)
#include "tst_changeprompt.moc"

// The ways a download ends, each after another download that completed: what Run, the status
// line, the figures and the header view show then. Nothing of the download before may stay
// beside the new one's end, and Run opens only a file that completed and matched its digest.

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "progress/PictureBox.h"
#include "ui/support_mainwindow.h"

using MainWindowDriver::startDownload;

namespace {

const QByteArray Before = TestFiles::pattern(20000, 1);  // "19.53 KB"
const QByteArray Body = TestFiles::pattern(50000, 4);    // "48.83 KB"
constexpr int Timeout = 10000;

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray withValidator(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}

class TestDownloadEnds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void ends_data();
    void ends();
};

void TestDownloadEnds::ends_data()
{
    QTest::addColumn<QString>("path");      // on the server
    QTest::addColumn<QString>("fragment");  // after the URL
    QTest::addColumn<QString>("then");      // what the user does once the answer is under way
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("status");    // a pattern for the status line; empty: the bar shows
    QTest::addColumn<QStringList>("figures");  // size, received, remaining; "*": any
    QTest::addColumn<QString>("header");    // how the header view begins
    QTest::addColumn<QString>("message");   // the text of the box that opened ("*": its end); empty: none

    const QString size = QStringLiteral("48.83 KB");
    QTest::newRow("completed") << "/whole.bin" << QString() << QString() << true << "^Download Completed$"
                               << QStringList{size, size, "00:00:00"} << "HTTP/1.1 200 OK" << QString();
    QTest::newRow("completed, digest matched") << "/whole.bin" << "#sha256=" + sha256Of(Body) << QString() << true
                                               << "^Download Completed, SHA-256 verified$"
                                               << QStringList{size, size, "00:00:00"} << "HTTP/1.1 200 OK" << QString();
    // The file stays as downloaded, but nothing offers to open it.
    QTest::newRow("digest mismatch") << "/whole.bin" << "#sha256=" + sha256Of("another file") << QString() << false
                                     << "^Download Failed: digest mismatch$" << QStringList{size, size, "*"}
                                     << "HTTP/1.1 200 OK" << "*was kept as downloaded.";
    // The answer that ended it, and its figures: nothing of the file before.
    QTest::newRow("404 on a new start") << "/missing.bin" << QString() << QString() << false << QString()
                                        << QStringList{QString(), "0 Bytes", "--:--:--"} << "HTTP/1.1 404 Not Found"
                                        << "The server answered: HTTP/1.1 404 Not Found";
    // Continued by the user after a pause, or by the download's own attempt after a cut: the
    // server's answer is said and shown, and the part's figures stay.
    QTest::newRow("404 on a continuation") << "/gone-after-pause.bin" << QString() << "pause, continue" << false
                                           << QString() << QStringList{size, "29.24 KB", "--:--:--"}
                                           << "HTTP/1.1 404 Not Found" << "The server answered: HTTP/1.1 404 Not Found";
    QTest::newRow("403 on a continuation") << "/forbidden-after-cut.bin" << QString() << QString() << false
                                           << QString() << QStringList{size, "29.24 KB", "--:--:--"}
                                           << "HTTP/1.1 403 Forbidden" << "The server answered: HTTP/1.1 403 Forbidden";
    QTest::newRow("stopped") << "/held.bin" << QString() << "stop" << false << QString()
                             << QStringList{size, "*", "*"} << "HTTP/1.1 200 OK" << "Transfer Aborted!";
    QTest::newRow("cut, waiting") << "/cut.bin" << QString() << QString() << false
                                  << "^Connection lost: trying again in [12] s \\(attempt 2\\)$"
                                  << QStringList{size, "*", "*"} << "HTTP/1.1 200 OK" << QString();
}

void TestDownloadEnds::ends()
{
    QFETCH(QString, path);
    QFETCH(QString, fragment);
    QFETCH(QString, then);
    QFETCH(bool, run);
    QFETCH(QString, status);
    QFETCH(QStringList, figures);
    QFETCH(QString, header);
    QFETCH(QString, message);

    QTemporaryDir dir;
    TestServices services;
    ScriptedServer server;
    QVERIFY(server.start());
    server.setResponder([](const QByteArray &request) {
        const QByteArray target = request.split(' ').value(1);
        if (target == "/before.bin")
            return ScriptedServer::whole(withValidator(Before));
        if (target == "/missing.bin")
            return ScriptedServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        if (target == "/held.bin")
            return ScriptedServer::whole(withValidator(Body).left(30000), ScriptedServer::End::StayOpen);
        if (target == "/cut.bin")
            return ScriptedServer::whole(withValidator(Body).left(30000));
        const bool continuation = request.contains("\r\nRange: ");
        if (target == "/gone-after-pause.bin")
            return continuation ? ScriptedServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                : ScriptedServer::whole(withValidator(Body).left(30000), ScriptedServer::End::StayOpen);
        if (target == "/forbidden-after-cut.bin")
            return continuation ? ScriptedServer::whole("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                                : ScriptedServer::whole(withValidator(Body).left(30000));
        return ScriptedServer::whole(withValidator(Body));
    });
    Main main(services.services());
    main.show();

    // The download before: complete, Run enabled, its figures and header shown.
    startDownload(main, server.url(QStringLiteral("/before.bin")), dir.filePath(QStringLiteral("before.bin")));
    QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Completed, Timeout);
    QVERIFY(main.cmdRun->isEnabled());
    QCOMPARE(main.lblSize->text(), QStringLiteral("19.53 KB"));
    QCOMPARE(main.lblRemaining->text(), QStringLiteral("00:00:00"));

    const QString file = dir.filePath(QStringLiteral("f.bin"));
    startDownload(main, server.url(path) + fragment, file);
    // Started: nothing to run until it completes.
    QVERIFY(!main.cmdRun->isEnabled());
    if (then == QLatin1String("stop")) {
        QTRY_VERIFY_WITH_TIMEOUT(main.transfer().stored() > 0, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(main.lblSize->text(), figures.at(0), Timeout);
        QTest::mouseClick(main.Command3, Qt::LeftButton);
    } else if (then.startsWith(QLatin1String("pause"))) {
        QTRY_VERIFY_WITH_TIMEOUT(main.transfer().stored() == qint64(30000 - (withValidator(Body).size() - Body.size())), Timeout);
        QTest::mouseClick(main.Command2, Qt::LeftButton);
        QCOMPARE(main.transfer().state(), Transfer::State::Paused);
        QTest::mouseClick(main.Command2, Qt::LeftButton);
    } else if (path.contains(QLatin1String("after-cut"))) {
        // The download's own attempt follows the wait.
        QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Waiting, Timeout);
    }
    const bool attemptAfterCut = path.contains(QLatin1String("after-cut"));
    QTRY_VERIFY_WITH_TIMEOUT(main.transfer().state() != Transfer::State::Connecting
                                 && main.transfer().state() != Transfer::State::Receiving
                                 && (!attemptAfterCut || main.transfer().state() != Transfer::State::Waiting),
                             Timeout);
    // What ends with the file's digest is said once the whole file is hashed.
    if (!fragment.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(main.txtHead->toPlainText().contains(QStringLiteral("SHA-256: ") + sha256Of(Body)), Timeout);
    // The boxes of failures answered, as a user would.
    QTest::qWait(50);
    if (message.isEmpty()) {
        QVERIFY(services.messages.log.isEmpty());
    } else {
        QCOMPARE(services.messages.log.size(), 1);
        const QString said = services.messages.log.at(0).text;
        QVERIFY2(message.startsWith(QLatin1Char('*')) ? said.endsWith(message.mid(1)) : said == message, qPrintable(said));
    }

    QCOMPARE(main.cmdRun->isEnabled(), run);
    if (status.isEmpty()) {
        QVERIFY(main.Picture1->isVisible());
        QVERIFY(!main.lblStatus->isVisible());
    } else {
        QVERIFY(main.lblStatus->isVisible());
        QVERIFY2(QRegularExpression(status).match(main.lblStatus->text()).hasMatch(), qPrintable(main.lblStatus->text()));
    }
    const QList<QLabel *> labels{main.lblSize, main.lblRecieve, main.lblRemaining};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (figures.at(i) != QLatin1String("*"))
            QCOMPARE(labels.at(i)->text(), figures.at(i));
        QVERIFY2(labels.at(i)->text() != QLatin1String("19.53 KB"), qPrintable(labels.at(i)->objectName()));
    }
    QVERIFY2(main.txtHead->toPlainText().startsWith(header), qPrintable(main.txtHead->toPlainText()));
    QVERIFY(!main.txtHead->toPlainText().contains(QStringLiteral("Content-Length: 20000")));

    // Run opens nothing but what it offers.
    main.cmdRun_Click();
    QCOMPARE(services.desktop.opened.size(), run ? 1 : 0);
    if (run)
        QCOMPARE(services.desktop.opened.at(0), QUrl::fromLocalFile(file));
}

QTEST_MAIN(TestDownloadEnds)
#include "tst_downloadends.moc"

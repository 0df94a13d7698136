#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ScriptedServer.h"
#include "transfer/Transfer.h"

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    void newDownloadLandsByteForByte();
};

void TestTransfer::newDownloadLandsByteForByte()
{
    QTemporaryDir dir;
    ScriptedServer server;
    QVERIFY(server.start());
    QByteArray body;
    for (int i = 0; i < 100000; ++i)
        body += char(i * 7);
    server.setReply(ScriptedServer::cut(ScriptedServer::response200(body), {10, 80, 5000}));

    FileService files;
    Clock clock;
    Transfer transfer(files, clock);
    transfer.StartUpdate(server.url(QStringLiteral("/a/b/c.bin")));
    QCOMPARE(transfer.Target.FileName, QStringLiteral("c.bin"));
    transfer.Target.SavePath = dir.filePath(QStringLiteral("c.bin"));
    QSignalSpy closed(&transfer, &Transfer::peerClosed);
    transfer.ConnectToHost();
    QVERIFY(closed.wait(5000));
    QFile f(transfer.Target.SavePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
    QCOMPARE(transfer.Counters.TotalSize, qint64(body.size()));
    QCOMPARE(transfer.Counters.ReceivedPos, qint64(body.size() + 1));
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"

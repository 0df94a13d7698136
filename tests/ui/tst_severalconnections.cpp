// A download over several connections as the window shows it: the number the next windows use,
// the status line that says how many carry the download, and the header view with each one's.

#include <memory>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "app/ConnectionsSetting.h"
#include "app/Main.h"
#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/TestServices.h"
#include "dialogs/frmSave.h"

namespace {
const QString Path = QDir::current().absoluteFilePath(QStringLiteral("several.bin"));
const QByteArray Body = QByteArray("0123456789").repeated(100);
const QByteArray Header = "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 1000\r\n\r\n";
}

class TestSeveralConnections : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void numberIsKeptForTheNextWindows_data();
    void numberIsKeptForTheNextWindows();
    void oneConnectionShowsAsEver();

private:
    void startDownload(Main &main);
    QTemporaryDir m_dir;
    QString m_store;
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<MemoryFiles> m_files;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeConnection> m_connection;
};

void TestSeveralConnections::init()
{
    QVERIFY(m_dir.isValid());
    m_store = m_dir.filePath(QStringLiteral("registry.ini"));
    QFile::remove(m_store);
    m_services.reset();
    m_files = std::make_unique<MemoryFiles>();
    m_clock = std::make_unique<ManualClock>();
    m_clock->now = 100;
    m_connection = std::make_unique<FakeConnection>();
    m_services = std::make_unique<TestServices>();
    m_services->files = m_files.get();
    m_services->clock = m_clock.get();
    m_services->connection = m_connection.get();
    m_services->settings = SettingsStore({m_store}, {});
}

void TestSeveralConnections::startDownload(Main &main)
{
    main.Text1->setText(QStringLiteral("http://h/several.bin"));
    main.Command1_Click();
    QVERIFY(main.saveDialog());
    main.saveDialog()->FilePath->setText(Path);
    main.saveDialog()->Command1_Click();
}

void TestSeveralConnections::numberIsKeptForTheNextWindows_data()
{
    QTest::addColumn<qint64>("stored");  // the DWORD in the store before; -1: none
    QTest::addColumn<int>("given");      // --connections; 0: not given
    QTest::addColumn<int>("used");       // by the window and the next one

    QTest::newRow("first run") << qint64(-1) << 0 << ConnectionsSetting::Default;
    QTest::newRow("given") << qint64(-1) << 2 << 2;
    QTest::newRow("given over the stored") << qint64(8) << 1 << 1;
    QTest::newRow("stored") << qint64(8) << 0 << 8;
    QTest::newRow("stored 0") << qint64(0) << 0 << ConnectionsSetting::Default;
    QTest::newRow("stored past the most") << qint64(17) << 0 << ConnectionsSetting::Default;
}

void TestSeveralConnections::numberIsKeptForTheNextWindows()
{
    QFETCH(qint64, stored);
    QFETCH(int, given);
    QFETCH(int, used);
    if (stored >= 0) {
        QByteArray data(4, '\0');
        qToLittleEndian(quint32(stored), data.data());
        QString why;
        QVERIFY2(m_services->settings.setValue(Registry::HKEY_CURRENT_USER,
                                               QStringLiteral("Software\\Quorvel Software\\Fetchmere"),
                                               QStringLiteral("Connections"), {Registry::REG_DWORD, data}, &why),
                 qPrintable(why));
    }
    {
        Main main(m_services->services());
        if (given > 0) {
            QString why;
            QVERIFY2(main.useConnections(given, &why), qPrintable(why));
        }
        QCOMPARE(main.transfer().mostConnections(), used);
    }
    Main next(m_services->services());
    QCOMPARE(next.transfer().mostConnections(), used);
}

// Over one connection the status line says nothing of connections, and the header view holds
// the one header, as ever.
void TestSeveralConnections::oneConnectionShowsAsEver()
{
    Main main(m_services->services());
    main.show();
    startDownload(main);
    m_connection->deliver(Header + Body.left(400));
    QCOMPARE(main.transfer().state(), Transfer::State::Receiving);
    QCOMPARE(main.transfer().connectionsOpen(), 1);
    QVERIFY(main.lblConnections->isHidden());
    QVERIFY(main.lblConnections->accessibleName().isEmpty());
    QCOMPARE(main.txtHead->toPlainText(), QString::fromLatin1(Header.chopped(4)).replace("\r\n", "\n"));
}

QTEST_MAIN(TestSeveralConnections)
#include "tst_severalconnections.moc"

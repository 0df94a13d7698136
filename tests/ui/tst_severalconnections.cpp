// A download over several connections as the window shows it: the number the next windows use,
// the status line that says how many carry the download, and the header view with each one's.

#include <deque>
#include <memory>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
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
    void severalConnectionsShowAndAreRead_data();
    void severalConnectionsShowAndAreRead();

private:
    void startDownload(Main &main);
    // The server's half second: each request is answered from its Range line, and each connection
    // gets its own share, as from a server that holds back every stream.
    void serve();
    QTemporaryDir m_dir;
    QString m_store;
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<MemoryFiles> m_files;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeConnection> m_connection;
    int m_added = 0;
    QByteArray m_content;
    struct Stream
    {
        QPointer<FakeConnection> connection;  // the transfer owns the added ones
        int answered = 0;
        qint64 next = 0;
        qint64 end = 0;
    };
    std::deque<Stream> m_streams;
};

void TestSeveralConnections::init()
{
    m_added = 0;
    m_streams.clear();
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

void TestSeveralConnections::serve()
{
    const QByteArray etag = "\"v1\"";
    const QByteArray length = QByteArray::number(m_content.size());
    for (size_t i = 0; i < m_streams.size(); ++i) {
        Stream &stream = m_streams[i];
        FakeConnection *c = stream.connection;
        if (!c || c->State() != Connection::sckConnected)
            continue;
        if (int(c->sent.size()) > stream.answered) {
            const QByteArray request = c->sent.at(stream.answered++);
            const QRegularExpressionMatch range = QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-(\\d*)\r\n"))
                                                      .match(QString::fromLatin1(request));
            stream.next = range.hasMatch() ? range.captured(1).toLongLong() : 0;
            stream.end = range.hasMatch() && !range.captured(2).isEmpty() ? range.captured(2).toLongLong() + 1
                                                                           : m_content.size();
            const QByteArray count = QByteArray::number(stream.end - stream.next);
            c->deliver(range.hasMatch() ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(stream.next)
                                              + "-" + QByteArray::number(stream.end - 1) + "/" + length
                                              + "\r\nContent-Length: " + count + "\r\nETag: " + etag + "\r\n\r\n"
                                        : "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " + length
                                              + "\r\nETag: " + etag + "\r\n\r\n");
        }
        const qint64 share = std::min<qint64>(256 * 1024, stream.end - stream.next);
        if (share > 0 && c->State() == Connection::sckConnected) {
            c->deliver(m_content.mid(stream.next, share));
            stream.next += share;
        }
    }
    m_clock->advance(0.5);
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

void TestSeveralConnections::severalConnectionsShowAndAreRead_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("counted");  // the status line's words after the number
    QTest::newRow("English") << "en" << "connections";
    QTest::newRow("German") << "de" << "Verbindungen";
    QTest::newRow("French") << "fr" << "connexions";
}

// While several connections carry the download the status line says how many, to a screen reader
// too, and the header view shows each added one's answer after the first's; paused, none is said.
void TestSeveralConnections::severalConnectionsShowAndAreRead()
{
    QFETCH(QString, language);
    QFETCH(QString, counted);
    QTranslator translator;
    if (language != QLatin1String("en")) {
        QVERIFY(translator.load(QLocale(language), QStringLiteral("fetchmere"), QStringLiteral("_"), QStringLiteral(":/i18n")));
        QCoreApplication::installTranslator(&translator);
    }
    m_content = QByteArray("0123456789abcdef").repeated(1024 * 1024);
    m_streams.push_back(Stream{m_connection.get()});
    m_services->moreConnections = [this] {
        auto added = std::make_unique<FakeConnection>();
        ++m_added;
        m_streams.push_back(Stream{added.get()});
        return std::unique_ptr<Connection>(std::move(added));
    };
    Main main(m_services->services());
    main.show();
    startDownload(main);
    for (int i = 0; i < 200 && main.transfer().connectionsOpen() < 3; ++i)
        serve();
    QCoreApplication::removeTranslator(&translator);
    const int open = main.transfer().connectionsOpen();
    QVERIFY2(open >= 3, qPrintable(QString::number(open)));
    const QString said = QStringLiteral("%1 %2").arg(open).arg(counted);
    QVERIFY(main.lblConnections->isVisible());
    QCOMPARE(main.lblConnections->text(), said);
    QCOMPARE(main.lblConnections->accessibleName(), said);
    // The first answer, then each added connection's 206 of its own range.
    const QString header = main.txtHead->toPlainText();
    QVERIFY2(header.startsWith(QStringLiteral("HTTP/1.1 200 OK")), qPrintable(header));
    // Each answer accepted so far; one just added may still wait for its own.
    const int accepted = int(main.transfer().extraHeaders().count("HTTP/1.1 206 Partial Content"));
    QVERIFY(accepted >= open - 1);
    QCOMPARE(header.count(QStringLiteral("HTTP/1.1 206 Partial Content")), accepted);
    QVERIFY2(header.contains(QRegularExpression(QStringLiteral("Content-Range: bytes [1-9]\\d*-\\d+/16777216"))), qPrintable(header));
    main.Command2_Click();
    QCOMPARE(main.transfer().state(), Transfer::State::Paused);
    QVERIFY(main.lblConnections->isHidden());
    QVERIFY(main.lblConnections->accessibleName().isEmpty());
    // The next download's connection leaves the view as it was until its own answer comes.
    main.Text1->setText(QStringLiteral("http://h/next.bin"));
    main.Command1_Click();
    QVERIFY(main.saveDialog());
    main.saveDialog()->FilePath->setText(QDir::current().absoluteFilePath(QStringLiteral("next.bin")));
    main.saveDialog()->Command1_Click();
    QCOMPARE(main.transfer().state(), Transfer::State::Connecting);
    QCOMPARE(main.txtHead->toPlainText(), header);
}

QTEST_MAIN(TestSeveralConnections)
#include "tst_severalconnections.moc"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/FaultRelay.h"
#include "common/MissingPeer.h"
#include "common/ScratchMount.h"
#include "common/ServerProcess.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

// One download over several connections from real servers that shape each connection, refuse
// the ones beyond a number, or shape only their whole output, each started here from a
// configuration of its own on free loopback ports. Each server logs what it sent, so that a
// range fetched twice shows.
class TestConnectionsPeers : public QObject
{
    Q_OBJECT
public:
    enum class Site {
        NginxShaped,          // nginx, 2 MiB/s a connection
        NginxTwoAllowed,      // the same, and a third connection of the address refused with 503
        NginxUnshaped,        // nginx at loopback speed
        LighttpdShaped,       // lighttpd, 2 MiB/s a connection
        LighttpdLineLimited,  // lighttpd, 2 MiB/s for all its connections together: a slow line
        ApacheShaped,         // Apache's mod_ratelimit, 2 MiB/s a request
    };
    Q_ENUM(Site)

private slots:
    void initTestCase();
    void cleanupTestCase();
    void download_data();
    void download();

private:
    bool startNginx(QString *why);
    bool startLighttpd(QString *why);
    bool startApache(QString *why);
    QString missing(Site site) const;
    QString url(Site site) const;
    QString log(Site site) const;

    QTemporaryDir m_dir;
    QByteArray m_content;
    QByteArray m_sha256;
    QString m_noAttributes;  // why the folder keeps no ranges beside a file; empty when it does
    ServerProcess m_nginx;
    ServerProcess m_lighttpd;
    ServerProcess m_apache;
    quint16 m_nginxPort = 0;
    quint16 m_lighttpdPort = 0;      // shaped per connection
    quint16 m_lighttpdLinePort = 0;  // shaped as a whole
    quint16 m_apachePort = 0;
    QString m_nginxMissing;
    QString m_lighttpdMissing;
    QString m_apacheMissing;
};

Q_DECLARE_METATYPE(FaultRelay::Fault)

namespace {

const QString Lighttpd = QStringLiteral("/usr/sbin/lighttpd");
const QString Apache = QStringLiteral("/usr/sbin/apache2");
const QString ApacheModules = QStringLiteral("/usr/lib/apache2/modules");

// Large enough that at 2 MiB/s a connection the connections added pay off several times over,
// small enough that one connection alone takes 20 s.
constexpr qint64 FileSize = 40 * 1024 * 1024 + 4321;
constexpr qint64 MiB = 1024 * 1024;

// What a server logged of one request: its status, the bytes it sent (header included) and
// when, in milliseconds since the epoch, where it says.
struct Sent
{
    int status = 0;
    qint64 bytes = 0;
    qint64 atMs = 0;
};

// Every server logs "status bytes path", nginx the time after it.
QList<Sent> readLog(const QString &path, qint64 from)
{
    QFile file(path);
    QList<Sent> sent;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return sent;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 3)
            continue;
        sent.append({words.at(0).toInt(), words.at(1).toLongLong(),
                     words.size() > 3 ? qint64(words.at(3).toDouble() * 1000) : 0});
    }
    return sent;
}

}

void TestConnectionsPeers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_noAttributes = ScratchMount::whyNoUserAttributes(m_dir.path());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("www")));
    m_content = QByteArray(FileSize, '\0');
    QRandomGenerator(20270104).fillRange(reinterpret_cast<quint32 *>(m_content.data()), FileSize / 4);
    m_sha256 = QCryptographicHash::hash(m_content, QCryptographicHash::Sha256);
    const QString source = m_dir.filePath(QStringLiteral("www/file.bin"));
    QVERIFY(TestFiles::writeFile(source, m_content));
    // Published long ago: Apache weakens the ETag of a file changed within the second, and a
    // weak one validates no range.
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC), QFileDevice::FileModificationTime));
    }
    // Started as root, Apache serves as nobody: the site must be open to it, and the test's
    // folders above it traversable, up to the temporary folder and no further.
    QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("www")), QFileDevice::Permissions(0x7755));
    QFile::setPermissions(source, QFileDevice::Permissions(0x6444));
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    QDir up(QDir(m_dir.path()).canonicalPath());
    while (up.path().startsWith(temp + QLatin1Char('/')) && up.cdUp() && up.path() != temp)
        QFile::setPermissions(up.path(), QFile::permissions(up.path()) | QFileDevice::ExeOther);

    QString why;
    if (m_nginxMissing = TlsSite::whyNoNginx(); m_nginxMissing.isEmpty())
        QVERIFY2(startNginx(&why), qPrintable(why));
    if (!QFileInfo(Lighttpd).isExecutable())
        m_lighttpdMissing = QStringLiteral("lighttpd is not installed at ") + Lighttpd + QStringLiteral(" (Debian package lighttpd)");
    else
        QVERIFY2(startLighttpd(&why), qPrintable(why));
    if (!QFileInfo(Apache).isExecutable())
        m_apacheMissing = QStringLiteral("apache2 is not installed at ") + Apache + QStringLiteral(" (Debian package apache2)");
    else
        QVERIFY2(startApache(&why), qPrintable(why));
}

void TestConnectionsPeers::cleanupTestCase()
{
    m_nginx.stop();
    m_lighttpd.stop();
    m_apache.stop();
}

bool TestConnectionsPeers::startNginx(QString *why)
{
    const QString dir = m_dir.filePath(QStringLiteral("nginx"));
    const QString www = m_dir.filePath(QStringLiteral("www"));
    // A port found free can be taken before the server binds it: a few tries with fresh ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const QString servers = QStringLiteral(
            "  log_format sent '$status $bytes_sent $request_uri $msec';\n"
            "  limit_conn_zone $binary_remote_addr zone=peer:1m;\n"
            "  server {\n"
            "    listen 127.0.0.1:%1;\n"
            "    access_log %2/sent.log sent;\n"
            "    root %3;\n"
            "    location /shaped/ { alias %3/; limit_rate 2m; }\n"
            "    location /two/ { alias %3/; limit_rate 2m; limit_conn peer 2; }\n"
            "  }\n").arg(QString::number(port), dir, www);
        if (TlsSite::startNginx(m_nginx, dir, servers, QStringLiteral("127.0.0.1"), port, why)) {
            m_nginxPort = port;
            return true;
        }
    }
    return false;
}

bool TestConnectionsPeers::startLighttpd(QString *why)
{
    const QString dir = m_dir.filePath(QStringLiteral("lighttpd"));
    QDir().mkpath(dir);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const quint16 linePort = ServerProcess::freePort();
        // A limit of the whole server is shared by the connections of its socket's condition.
        const QString conf = QStringLiteral(
            "server.document-root = \"%1\"\n"
            "server.bind = \"127.0.0.1\"\n"
            "server.port = %2\n"
            "server.errorlog = \"%3/error.log\"\n"
            "server.modules += ( \"mod_accesslog\" )\n"
            "accesslog.filename = \"%3/sent.log\"\n"
            "accesslog.format = \"%s %O %U\"\n"
            "mimetype.assign = ( \"\" => \"application/octet-stream\" )\n"
            "$SERVER[\"socket\"] == \"127.0.0.1:%2\" { connection.kbytes-per-second = 2048 }\n"
            "$SERVER[\"socket\"] == \"127.0.0.1:%4\" { server.kbytes-per-second = 2048 }\n")
                                 .arg(m_dir.filePath(QStringLiteral("www")))
                                 .arg(port)
                                 .arg(dir)
                                 .arg(linePort);
        if (!TestFiles::writeFile(dir + QStringLiteral("/lighttpd.conf"), conf.toUtf8())) {
            *why = QStringLiteral("cannot write the configuration of lighttpd");
            return false;
        }
        if (m_lighttpd.start(Lighttpd, {QStringLiteral("-D"), QStringLiteral("-f"), dir + QStringLiteral("/lighttpd.conf")},
                             QStringLiteral("127.0.0.1"), {port, linePort}, why)) {
            m_lighttpdPort = port;
            m_lighttpdLinePort = linePort;
            return true;
        }
    }
    return false;
}

bool TestConnectionsPeers::startApache(QString *why)
{
    const QString dir = m_dir.filePath(QStringLiteral("apache"));
    QDir().mkpath(dir + QStringLiteral("/run"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        // Apache's core shapes nothing; mod_ratelimit limits each request's answer.
        const QString conf = QStringLiteral(
            "ServerRoot %1\n"
            "Listen 127.0.0.1:%2\n"
            "ServerName 127.0.0.1\n"
            "PidFile %1/apache.pid\n"
            "DefaultRuntimeDir %1/run\n"
            "ErrorLog %1/error.log\n"
            "CustomLog %1/sent.log \"%>s %O %U\"\n"
            "User nobody\n"
            "Group nogroup\n"
            "LoadModule mpm_event_module %3/mod_mpm_event.so\n"
            "LoadModule authz_core_module %3/mod_authz_core.so\n"
            "LoadModule mime_module %3/mod_mime.so\n"
            "LoadModule env_module %3/mod_env.so\n"
            "LoadModule ratelimit_module %3/mod_ratelimit.so\n"
            "TypesConfig /dev/null\n"
            "AddType application/octet-stream .bin\n"
            "DocumentRoot %4\n"
            "<Directory %4>\n"
            "  Require all granted\n"
            "  SetOutputFilter RATE_LIMIT\n"
            "  SetEnv rate-limit 2048\n"
            "</Directory>\n")
                                 .arg(dir)
                                 .arg(port)
                                 .arg(ApacheModules, m_dir.filePath(QStringLiteral("www")));
        if (!TestFiles::writeFile(dir + QStringLiteral("/apache.conf"), conf.toUtf8())) {
            *why = QStringLiteral("cannot write the configuration of Apache");
            return false;
        }
        if (m_apache.start(Apache, {QStringLiteral("-D"), QStringLiteral("FOREGROUND"), QStringLiteral("-f"),
                                    dir + QStringLiteral("/apache.conf")},
                           QStringLiteral("127.0.0.1"), port, why)) {
            m_apachePort = port;
            return true;
        }
    }
    return false;
}

QString TestConnectionsPeers::missing(Site site) const
{
    switch (site) {
    case Site::NginxShaped:
    case Site::NginxTwoAllowed:
    case Site::NginxUnshaped:
        return m_nginxMissing;
    case Site::LighttpdShaped:
    case Site::LighttpdLineLimited:
        return m_lighttpdMissing;
    case Site::ApacheShaped:
        return m_apacheMissing;
    }
    return {};
}

QString TestConnectionsPeers::url(Site site) const
{
    const auto at = [](quint16 port, const char *path) {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
    };
    switch (site) {
    case Site::NginxShaped:
        return at(m_nginxPort, "/shaped/file.bin");
    case Site::NginxTwoAllowed:
        return at(m_nginxPort, "/two/file.bin");
    case Site::NginxUnshaped:
        return at(m_nginxPort, "/file.bin");
    case Site::LighttpdShaped:
        return at(m_lighttpdPort, "/file.bin");
    case Site::LighttpdLineLimited:
        return at(m_lighttpdLinePort, "/file.bin");
    case Site::ApacheShaped:
        return at(m_apachePort, "/file.bin");
    }
    return {};
}

QString TestConnectionsPeers::log(Site site) const
{
    switch (site) {
    case Site::NginxShaped:
    case Site::NginxTwoAllowed:
    case Site::NginxUnshaped:
        return m_dir.filePath(QStringLiteral("nginx/sent.log"));
    case Site::LighttpdShaped:
    case Site::LighttpdLineLimited:
        return m_dir.filePath(QStringLiteral("lighttpd/sent.log"));
    case Site::ApacheShaped:
        return m_dir.filePath(QStringLiteral("apache/sent.log"));
    }
    return {};
}

void TestConnectionsPeers::download_data()
{
    QTest::addColumn<Site>("site");
    // Through a relay whose connections meet these faults in turn; none: straight to the server.
    QTest::addColumn<QList<FaultRelay::Fault>>("faults");
    QTest::addColumn<int>("fewest");  // the most connections open at once reach at least this
    QTest::addColumn<int>("most");    // and never more than this
    QTest::addColumn<int>("refusals");  // the 503s the server sends; -1: not counted
    // The seconds more than one connection may stay open; -1: any. A connection that does not
    // raise the rate goes again, once a few seconds have shown it.
    QTest::addColumn<double>("sharedFor");
    // The most the server may send (through the relay: the relay pass on), over the file's size;
    // -1: not checked. lighttpd and Apache shape in bursts (a second's worth, a fifth of one),
    // which a connection closed at the end of its range leaves unread: aria2c -x4 leaves 1.06x
    // of the file with lighttpd.
    QTest::addColumn<double>("sentAtMost");

    const QList<FaultRelay::Fault> direct;
    const FaultRelay::Fault pass;
    QTest::newRow("nginx, 2 MiB/s a connection") << Site::NginxShaped << direct << 3 << 4 << 0 << -1.0 << 1.01;
    QTest::newRow("nginx, two connections allowed")
        << Site::NginxTwoAllowed << direct << 2 << 3 << 1 << -1.0 << 1.01;
    // Done in a fraction of a second: more connections could not gain.
    QTest::newRow("nginx, unshaped") << Site::NginxUnshaped << direct << 1 << 1 << 0 << -1.0 << 1.01;
    // The cut range is asked for again from where it broke off, over another connection.
    QTest::newRow("nginx, the second connection closed mid-range")
        << Site::NginxShaped << QList<FaultRelay::Fault>{pass, FaultRelay::Fault::cut(3 * MiB, true)} << 2 << 4 << -1
        << -1.0 << 1.01;
    QTest::newRow("nginx, the fourth connection reset mid-range")
        << Site::NginxShaped << QList<FaultRelay::Fault>{pass, pass, pass, FaultRelay::Fault::reset(2 * MiB, true)}
        << 2 << 4 << -1 << -1.0 << 1.01;
    // lighttpd sends each connection's second in one burst: on a loaded machine the judgement of
    // the second connection may come out short and stop there.
    QTest::newRow("lighttpd, 2 MiB/s a connection") << Site::LighttpdShaped << direct << 2 << 4 << 0 << -1.0 << -1.0;
    // 20 s in all; two connections kept would share most of them.
    QTest::newRow("lighttpd, 2 MiB/s for the whole server")
        << Site::LighttpdLineLimited << direct << 1 << 2 << 0 << 8.0 << -1.0;
    QTest::newRow("Apache, 2 MiB/s a request") << Site::ApacheShaped << direct << 3 << 4 << 0 << -1.0 << -1.0;
}

void TestConnectionsPeers::download()
{
    QFETCH(Site, site);
    QFETCH(QList<FaultRelay::Fault>, faults);
    QFETCH(int, fewest);
    QFETCH(int, most);
    QFETCH(int, refusals);
    QFETCH(double, sharedFor);
    QFETCH(double, sentAtMost);
    if (const QString why = missing(site); !why.isEmpty())
        SKIP_WITHOUT_PEER(why);
    // Without a place for the ranges stored beside the file, a download keeps to one connection.
    if (fewest > 1 && !m_noAttributes.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the temporary folder keeps no user attributes: ") + m_noAttributes));

    QString address = url(site);
    FaultRelay relay;
    if (!faults.isEmpty()) {
        const QUrl server(address);
        QVERIFY(relay.start(server.host(), quint16(server.port())));
        for (const FaultRelay::Fault &fault : std::as_const(faults))
            relay.addFault(fault);
        address = QStringLiteral("http://") + relay.hostName() + server.path();
    }
    const QString logPath = log(site);
    const qint64 logFrom = QFileInfo(logPath).size();
    const QString out = m_dir.filePath(QStringLiteral("out.bin"));
    QFile::remove(out);

    FileService files;
    Clock clock;
    Winsock first;
    Transfer transfer(files, clock, first);
    transfer.setConnectionFactory([&first] { return first.alike(); });
    transfer.setMostConnections(4);
    struct Change
    {
        qint64 atMs;
        int open;
    };
    QList<Change> changes;
    connect(&transfer, &Transfer::connectionsChanged, this, [&](int open) {
        changes.append({QDateTime::currentMSecsSinceEpoch(), open});
    });
    bool waited = false;
    qint64 completedMs = 0;
    connect(&transfer, &Transfer::stateChanged, this, [&](Transfer::State state) {
        waited = waited || state == Transfer::State::Waiting;
        if (state == Transfer::State::Completed)
            completedMs = QDateTime::currentMSecsSinceEpoch();
    });
    QSignalSpy failed(&transfer, &Transfer::failed);
    QSignalSpy hashed(&transfer, &Transfer::digestsChecked);
    QVERIFY(transfer.start(address, out, Transfer::Mode::New));
    changes.prepend({QDateTime::currentMSecsSinceEpoch(), transfer.connectionsOpen()});
    const bool ended = QTest::qWaitFor([&] {
        return transfer.state() == Transfer::State::Completed || !failed.isEmpty();
    }, 60000);
    const QString failure = failed.isEmpty() ? QString() : failed.first().first().value<Transfer::Failure>().reason;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(ended, "no end after a minute");
    // One connection cut among several is no reason for the download to wait.
    QVERIFY(!waited);
    QVERIFY(TestFiles::readFile(out) == m_content);
    QTRY_VERIFY_WITH_TIMEOUT(!hashed.isEmpty(), 10000);
    QVERIFY(transfer.digests().sha256());
    QCOMPARE(transfer.digests().sha256()->value.toHex(), m_sha256.toHex());

    QStringList seen;
    int mostOpen = 0;
    double sharedSeconds = 0;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        seen.append(QString::number(changes.at(i).open));
        mostOpen = std::max(mostOpen, changes.at(i).open);
        if (changes.at(i).open > 1)
            sharedSeconds += double((i + 1 < changes.size() ? changes.at(i + 1).atMs : completedMs) - changes.at(i).atMs) / 1000;
    }
    const QString counts = QStringLiteral("connections open, in turn: ") + seen.join(QLatin1Char(' '));
    QVERIFY2(mostOpen >= fewest && mostOpen <= most, qPrintable(counts));
    QVERIFY2(sharedFor < 0 || sharedSeconds <= sharedFor,
             qPrintable(QStringLiteral("%1 s with more than one; %2").arg(sharedSeconds).arg(counts)));
    // Every answer taken on an added connection was the range it asked for.
    const QByteArray extra = transfer.extraHeaders();
    QCOMPARE(extra.isEmpty(), mostOpen < 2);
    for (const QByteArray &header : extra.split('\n'))
        QVERIFY2(!header.startsWith("HTTP/") || header.startsWith("HTTP/1.1 206 "), extra.constData());
    if (!faults.isEmpty()) {
        QCOMPARE(relay.faultsLeft(), 0);
        QVERIFY2(double(relay.bytesFromServer) <= sentAtMost * double(FileSize),
                 qPrintable(QStringLiteral("%1 bytes reached the program").arg(relay.bytesFromServer)));
    }

    // A server logs a request once it ends; one that the program closed, once it notices.
    const auto bytesIn = [](const QList<Sent> &sent) {
        qint64 bytes = 0;
        for (const Sent &s : sent)
            bytes += s.bytes;
        return bytes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bytesIn(readLog(logPath, logFrom)) >= FileSize, 10000);
    QTest::qWait(1000);
    const QList<Sent> sent = readLog(logPath, logFrom);
    const qint64 bytesSent = bytesIn(sent);
    int refused = 0;
    qint64 firstRefusalMs = 0;
    QStringList lines;
    for (const Sent &s : sent) {
        lines.append(QStringLiteral("%1 %2").arg(s.status).arg(s.bytes));
        if (s.status == 503 && refused++ == 0)
            firstRefusalMs = s.atMs;
    }
    const QString logged = QStringLiteral("the server logged: ") + lines.join(QStringLiteral(", "));
    qInfo("%d connections at most, %.1f s with more than one; the server sent %.4fx the file", mostOpen,
          sharedSeconds, double(bytesSent) / double(FileSize));
    if (faults.isEmpty() && sentAtMost > 0)
        QVERIFY2(double(bytesSent) <= sentAtMost * double(FileSize), qPrintable(logged));
    if (refusals >= 0)
        QVERIFY2(refused == refusals, qPrintable(logged));
    // Once refused, the download keeps to the connections it was allowed: the refused one
    // ends as soon as its answer is read.
    if (refused > 0) {
        for (const Change &change : std::as_const(changes))
            QVERIFY2(change.atMs <= firstRefusalMs + 250 || change.open <= 2, qPrintable(counts));
    }
    QFile::remove(out);
}

QTEST_GUILESS_MAIN(TestConnectionsPeers)
#include "tst_connectionspeers.moc"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "common/MissingPeer.h"
#include "common/ServerProcess.h"
#include "common/TestFiles.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

// Downloads from Apache, lighttpd and Python's http.server, started here from configurations of
// their own on free loopback ports: each answers ranges, If-Range, redirects and bodies without
// length in its own way (lighttpd grants a range only to an HTTP/1.1 request, Python's server
// answers in HTTP/1.0, Apache sends a CGI script's output in chunks).
class TestOtherServers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void download_data();
    void download();

private:
    bool startApache(QString *why);
    bool startLighttpd(QString *why);
    bool startPython(QString *why);

    QTemporaryDir m_dir;
    QByteArray m_content;
    ServerProcess m_apache;
    ServerProcess m_lighttpd;
    ServerProcess m_python;
    quint16 m_apachePort = 0;
    quint16 m_lighttpdPort = 0;
    quint16 m_pythonPort = 0;
    QString m_apacheMissing;
    QString m_lighttpdMissing;
    QString m_pythonMissing;
};

namespace {

const QString Apache = QStringLiteral("/usr/sbin/apache2");
const QString Lighttpd = QStringLiteral("/usr/sbin/lighttpd");
const QString ApacheModules = QStringLiteral("/usr/lib/apache2/modules");
// Debian's own Python, whatever python3 comes first on PATH.
const QString Python = QStringLiteral("/usr/bin/python3");

enum class Server { Apache, Lighttpd, Python };

enum class Start { New, ResumeAfterRun };
// When the file changed last: Apache weakens its ETag for a file changed within the second.
enum class Published { LongAgo, JustNow };

constexpr qint64 FileSize = 4 * 1024 * 1024 + 321;
constexpr qint64 KeptPart = 1234567;

struct Result
{
    bool completed = false;
    bool changed = false;
    QByteArray header;  // as Show Header shows it
    Transfer::Failure::Kind failure = Transfer::Failure::Connection;
    QString reason;  // empty: no failure
};

Result fetch(const QString &url, const QString &path, Transfer::Mode mode)
{
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    Result result;
    QObject::connect(&transfer, &Transfer::serverFileChanged, &transfer, [&] {
        result.changed = true;
        transfer.stop();
    }, Qt::QueuedConnection);
    QObject::connect(&transfer, &Transfer::failed, &transfer, [&](const Transfer::Failure &f) {
        result.failure = f.kind;
        result.reason = f.reason.isEmpty() ? QStringLiteral("failed") : f.reason;
    });
    if (!transfer.start(url, path, mode)) {
        result.reason = QStringLiteral("refused to start");
        return result;
    }
    const bool ended = QTest::qWaitFor([&] {
        return transfer.state() == Transfer::State::Completed || !result.reason.isEmpty() || result.changed;
    }, 60000);
    result.completed = transfer.state() == Transfer::State::Completed;
    result.header = transfer.counters().HeaderText;
    if (!ended)
        result.reason = QStringLiteral("no end after a minute");
    return result;
}

}

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Published)
Q_DECLARE_METATYPE(Server)

void TestOtherServers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("www/old")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cgi-bin")));
    m_content = QByteArray(FileSize, '\0');
    QRandomGenerator(20261222).fillRange(reinterpret_cast<quint32 *>(m_content.data()), FileSize / 4);
    QVERIFY(TestFiles::writeFile(m_dir.filePath(QStringLiteral("www/big.bin")), m_content));
    // Started as root, Apache serves as nobody: the site must be open to it, and the test's
    // folders above it traversable, up to the temporary folder and no further.
    // A script that streams the file with no length: Apache sends it to HTTP/1.1 in chunks.
    const QString stream = m_dir.filePath(QStringLiteral("cgi-bin/stream"));
    QVERIFY(TestFiles::writeFile(stream, "#!/bin/sh\nprintf 'Content-Type: application/octet-stream\\r\\n\\r\\n'\nexec cat '"
                                             + m_dir.filePath(QStringLiteral("www/big.bin")).toUtf8() + "'\n"));
    QFile::setPermissions(stream, QFileDevice::Permissions(0x7755));
    for (const QString &path : {m_dir.path(), m_dir.filePath(QStringLiteral("www")),
                                m_dir.filePath(QStringLiteral("www/old")), m_dir.filePath(QStringLiteral("cgi-bin"))})
        QFile::setPermissions(path, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("www/big.bin")), QFileDevice::Permissions(0x6444));
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    QDir up(QDir(m_dir.path()).canonicalPath());
    while (up.path().startsWith(temp + QLatin1Char('/')) && up.cdUp() && up.path() != temp)
        QFile::setPermissions(up.path(), QFile::permissions(up.path()) | QFileDevice::ExeOther);

    QString why;
    if (!QFileInfo(Apache).isExecutable())
        m_apacheMissing = QStringLiteral("apache2 is not installed at ") + Apache + QStringLiteral(" (Debian package apache2)");
    else
        QVERIFY2(startApache(&why), qPrintable(why));
    if (!QFileInfo(Lighttpd).isExecutable())
        m_lighttpdMissing = QStringLiteral("lighttpd is not installed at ") + Lighttpd + QStringLiteral(" (Debian package lighttpd)");
    else
        QVERIFY2(startLighttpd(&why), qPrintable(why));
    if (!QFileInfo(Python).isExecutable())
        m_pythonMissing = QStringLiteral("Python is not installed at ") + Python + QStringLiteral(" (Debian package python3)");
    else
        QVERIFY2(startPython(&why), qPrintable(why));
}

bool TestOtherServers::startApache(QString *why)
{
    const QString dir = m_dir.filePath(QStringLiteral("apache"));
    QDir().mkpath(dir + QStringLiteral("/run"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        QString conf = QStringLiteral(
            "ServerRoot %1\n"
            "Listen 127.0.0.1:%2\n"
            "ServerName 127.0.0.1\n"
            "PidFile %1/apache.pid\n"
            "DefaultRuntimeDir %1/run\n"
            "ErrorLog %1/error.log\n"
            "User nobody\n"
            "Group nogroup\n"
            "LoadModule mpm_event_module %3/mod_mpm_event.so\n"
            "LoadModule authz_core_module %3/mod_authz_core.so\n"
            "LoadModule mime_module %3/mod_mime.so\n"
            "LoadModule alias_module %3/mod_alias.so\n"
            "LoadModule cgid_module %3/mod_cgid.so\n"
            "ScriptSock %1/run/cgid.sock\n"
            "TypesConfig /dev/null\n"
            "AddType application/octet-stream .bin\n"
            "DocumentRoot %4\n"
            "<Directory %4>\n"
            "  Require all granted\n"
            "</Directory>\n"
            // A "latest" link to a place that moved again.
            "Redirect 302 /latest http://127.0.0.1:%2/old/big.bin\n"
            "Redirect 301 /old/big.bin /big.bin\n"
            "ScriptAlias /cgi-bin/ %5/\n"
            "<Directory %5>\n"
            "  Require all granted\n"
            "</Directory>\n")
                           .arg(dir)
                           .arg(port)
                           .arg(ApacheModules, m_dir.filePath(QStringLiteral("www")), m_dir.filePath(QStringLiteral("cgi-bin")));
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

bool TestOtherServers::startLighttpd(QString *why)
{
    const QString dir = m_dir.filePath(QStringLiteral("lighttpd"));
    QDir().mkpath(dir);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const QString conf = QStringLiteral(
            "server.document-root = \"%1\"\n"
            "server.bind = \"127.0.0.1\"\n"
            "server.port = %2\n"
            "server.errorlog = \"%3/error.log\"\n"
            "mimetype.assign = ( \"\" => \"application/octet-stream\" )\n")
                                 .arg(m_dir.filePath(QStringLiteral("www")))
                                 .arg(port)
                                 .arg(dir);
        if (!TestFiles::writeFile(dir + QStringLiteral("/lighttpd.conf"), conf.toUtf8())) {
            *why = QStringLiteral("cannot write the configuration of lighttpd");
            return false;
        }
        if (m_lighttpd.start(Lighttpd, {QStringLiteral("-D"), QStringLiteral("-f"), dir + QStringLiteral("/lighttpd.conf")},
                             QStringLiteral("127.0.0.1"), port, why)) {
            m_lighttpdPort = port;
            return true;
        }
    }
    return false;
}

bool TestOtherServers::startPython(QString *why)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        if (m_python.start(Python, {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                    m_dir.filePath(QStringLiteral("www")), QString::number(port)},
                           QStringLiteral("127.0.0.1"), port, why)) {
            m_pythonPort = port;
            return true;
        }
    }
    return false;
}

void TestOtherServers::download_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Start>("start");
    QTest::addColumn<Published>("published");
    QTest::addColumn<QByteArray>("shown");  // a line Show Header shows of the last answer

    const Published old = Published::LongAgo;
    const QByteArray whole = "HTTP/1.1 200 OK";
    const QByteArray partial = "HTTP/1.1 206 Partial Content";
    QTest::newRow("Apache, whole") << Server::Apache << "/big.bin" << Start::New << old << whole;
    // The part keeps Apache's validators: the continuation carries If-Range, which Apache grants.
    QTest::newRow("Apache, resumed after a run")
        << Server::Apache << "/big.bin" << Start::ResumeAfterRun << old << partial;
    // A weak ETag and a date of the same second validate no range: Apache answers such an
    // If-Range with the whole file.
    QTest::newRow("Apache, resumed after a run, the file published within the second")
        << Server::Apache << "/big.bin" << Start::ResumeAfterRun << Published::JustNow << partial;
    QTest::newRow("Apache, redirected twice to the file")
        << Server::Apache << "/latest" << Start::New << old << whole;
    QTest::newRow("Apache, resumed through the redirects")
        << Server::Apache << "/latest" << Start::ResumeAfterRun << old << partial;
    QTest::newRow("Apache, a CGI script's output without length")
        << Server::Apache << "/cgi-bin/stream" << Start::New << old << QByteArray("Transfer-Encoding: chunked");
    QTest::newRow("lighttpd, whole") << Server::Lighttpd << "/big.bin" << Start::New << old << whole;
    // The part keeps lighttpd's validators, and its If-Range is granted.
    QTest::newRow("lighttpd, resumed after a run")
        << Server::Lighttpd << "/big.bin" << Start::ResumeAfterRun << old << partial;
    QTest::newRow("Python http.server, whole")
        << Server::Python << "/big.bin" << Start::New << old << QByteArray("HTTP/1.0 200 OK");
}

void TestOtherServers::download()
{
    QFETCH(Server, server);
    QFETCH(QString, path);
    QFETCH(Start, start);
    QFETCH(Published, published);
    QFETCH(QByteArray, shown);
    const QString missing = server == Server::Apache ? m_apacheMissing
                            : server == Server::Lighttpd ? m_lighttpdMissing
                                                         : m_pythonMissing;
    if (!missing.isEmpty())
        SKIP_WITHOUT_PEER(missing);
    const quint16 port = server == Server::Apache ? m_apachePort
                         : server == Server::Lighttpd ? m_lighttpdPort
                                                      : m_pythonPort;

    const QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    const QString out = m_dir.filePath(QStringLiteral("out-%1.bin").arg(QTest::currentDataTag()));
    QFile source(m_dir.filePath(QStringLiteral("www/big.bin")));
    QVERIFY(source.open(QIODevice::ReadWrite));
    // One date for every row published long ago: a date that moved from row to row could cross
    // a second between two rows, and lighttpd, whose ETag holds the second, answers from its stat
    // cache with the earlier row's ETag for a moment.
    const QDateTime longAgo(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QVERIFY(source.setFileTime(published == Published::JustNow ? QDateTime::currentDateTimeUtc() : longAgo,
                               QFileDevice::FileModificationTime));
    source.close();
    if (start == Start::ResumeAfterRun) {
        // An earlier run stored the start of the file, with what it keeps of the server's answer.
        const Result first = fetch(url, out, Transfer::Mode::New);
        QVERIFY2(first.completed, qPrintable(first.reason));
        QVERIFY(QFile::resize(out, KeptPart));
    }

    const Result r = fetch(url, out, start == Start::New ? Transfer::Mode::New : Transfer::Mode::Resume);
    QVERIFY(!r.changed);
    QVERIFY2(r.completed && r.reason.isEmpty(), qPrintable(r.reason));
    QVERIFY(TestFiles::readFile(out) == m_content);
    // The header of the last answer, after those of the redirects.
    const QByteArray last = r.header.mid(r.header.lastIndexOf("HTTP/1."));
    QVERIFY2(last.startsWith(shown) || last.contains("\r\n" + shown + "\r\n") || last.endsWith("\r\n" + shown),
             last.constData());
}

QTEST_GUILESS_MAIN(TestOtherServers)
#include "tst_otherservers.moc"

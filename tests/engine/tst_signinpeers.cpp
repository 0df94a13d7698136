// Signing in to real servers, started here from configurations of the test's own: Apache with
// mod_auth_basic (htpasswd) and mod_auth_digest (an htdigest file), and nginx's auth_basic.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/MissingPeer.h"
#include "common/ServerProcess.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/Transfer.h"

namespace {

const QString Apache = QStringLiteral("/usr/sbin/apache2");
const QString ApacheModules = QStringLiteral("/usr/lib/apache2/modules");
const QString Htpasswd = QStringLiteral("/usr/bin/htpasswd");
const QString Address = QStringLiteral("127.0.0.1");
// It is larger than both resume offsets used below, 5000 and 100000, so a continued download still
// has bytes to fetch.
constexpr int FileSize = 300000;

}

// Each value names one protected address that urlOf() can build. The metatype declaration lets the
// enum be the type of a test data column.
enum class Peer { ApacheBasic, ApacheDigest, NginxBasic };
Q_DECLARE_METATYPE(Peer)

class TestSignInPeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void signIn_data();
    void signIn();

private:
    bool startApache(QString *why);
    bool startNginx(QString *why);
    QString urlOf(Peer peer, const QString &userInfo) const;

    // Declared before the two servers and so destroyed after them: the directory with their
    // configurations and password files is removed once both server objects are gone.
    QTemporaryDir m_dir;
    QByteArray m_content;
    ServerProcess m_apache;
    ServerProcess m_nginx;
    quint16 m_apachePort = 0;
    quint16 m_nginxPort = 0;
    // Empty when every needed program was found. Otherwise it holds the reason, and init() skips
    // the tests with it.
    QString m_missing;
};

// Runs once before the tests and builds what the rows share: the served file, the password files
// and both running servers. The order matters, since the configurations name the password files
// and the directories must be open before a server running as another user reads them.
void TestSignInPeers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString www = m_dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(www));
    m_content = TestFiles::pattern(FileSize, 9);
    QVERIFY(TestFiles::writeFile(www + QStringLiteral("/f.bin"), m_content));
    // Started as root, Apache serves as nobody: the site and its password files must be open to it.
    for (const QString &path : {m_dir.path(), www})
        QFile::setPermissions(path, QFileDevice::Permissions(0x7755));
    // Qt keeps the rights of owner, user, group and others in one hexadecimal digit each, so
    // 0x6444 is read and write for the owner and read for the rest. The 0x7755 above adds the
    // search right that directories need.
    QFile::setPermissions(www + QStringLiteral("/f.bin"), QFileDevice::Permissions(0x6444));
    // Both paths are made canonical because the loop compares them as text, and a symbolic link in
    // one of them would defeat the prefix test.
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    QDir up(QDir(m_dir.path()).canonicalPath());
    // Opens the directories between the temporary root and m_dir for passing through, leaving the
    // root itself alone. With /tmp/a/b, cdUp() reaches /tmp/a, which gains the search right for
    // others, then /tmp, which ends the loop. With /tmp/b nothing is changed.
    while (up.path().startsWith(temp + QLatin1Char('/')) && up.cdUp() && up.path() != temp)
        QFile::setPermissions(up.path(), QFile::permissions(up.path()) | QFileDevice::ExeOther);

    // The chain stops at the first program not found, so only that one is reported.
    if (!QFileInfo(Apache).isExecutable())
        m_missing = QStringLiteral("apache2 is not installed (Debian package apache2)");
    else if (!QFileInfo(Htpasswd).isExecutable())
        m_missing = QStringLiteral("htpasswd is not installed (Debian package apache2-utils)");
    else if (const QString nginx = TlsSite::whyNoNginx(); !nginx.isEmpty())
        m_missing = nginx;
    // Returning here is no failure. No server is started and both ports stay 0, which is harmless
    // because init() skips before signIn() could use them.
    if (!m_missing.isEmpty())
        return;
    // The password files as their tools write them: htpasswd's own hash, and htdigest's
    // user:realm:MD5(user:realm:password), which htdigest only takes from a terminal.
    const QString htpasswd = m_dir.filePath(QStringLiteral("htpasswd"));
    // The options create the file, take the password from the command line and hash it with
    // bcrypt. execute() returns the exit code, or a negative number if the program could not be
    // run, so comparing with 0 covers both failures.
    QCOMPARE(QProcess::execute(Htpasswd, {QStringLiteral("-cbB"), htpasswd, QStringLiteral("ann"),
                                          QStringLiteral("s3cret")}), 0);
    // The realm is part of the hash, so "digest realm" has to match the AuthName of /digest in
    // startApache() exactly. With another realm there, the right password would be refused.
    const QByteArray digestLine = "ann:digest realm:"
        + QCryptographicHash::hash("ann:digest realm:s3cret", QCryptographicHash::Md5).toHex() + "\n";
    QVERIFY(TestFiles::writeFile(m_dir.filePath(QStringLiteral("htdigest")), digestLine));
    for (const char *name : {"htpasswd", "htdigest"})
        QFile::setPermissions(m_dir.filePath(QString::fromLatin1(name)), QFileDevice::Permissions(0x6444));
    QString why;
    QVERIFY2(startApache(&why), qPrintable(why));
    QVERIFY2(startNginx(&why), qPrintable(why));
}

// Qt Test calls this before each data row, so the skip and the private home directory apply to
// every row, and HOME is set before signIn() creates its Transfer.
void TestSignInPeers::init()
{
    if (!m_missing.isEmpty())
        SKIP_WITHOUT_PEER(m_missing);
    // No ~/.netrc of whoever runs the test takes part.
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
    QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
}

// Writes a configuration for a free port and starts Apache with it, up to three times. A port
// found free can be taken by another process before Apache binds it, so each attempt picks a new
// port and writes the file again.
bool TestSignInPeers::startApache(QString *why)
{
    const QString dir = m_dir.filePath(QStringLiteral("apache"));
    QDir().mkpath(dir + QStringLiteral("/run"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        // Both aliases lead to the same directory, so /basic/f.bin and /digest/f.bin are one file
        // behind two kinds of sign-in. The placeholders are filled in order: %1 with the server's
        // directory, %2 with the port, then %3 to %5 in one call with the modules, the site and
        // the directory of the password files.
        const QString conf = QStringLiteral(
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
            "LoadModule authz_user_module %3/mod_authz_user.so\n"
            "LoadModule authn_core_module %3/mod_authn_core.so\n"
            "LoadModule authn_file_module %3/mod_authn_file.so\n"
            "LoadModule auth_basic_module %3/mod_auth_basic.so\n"
            "LoadModule auth_digest_module %3/mod_auth_digest.so\n"
            "LoadModule alias_module %3/mod_alias.so\n"
            "LoadModule mime_module %3/mod_mime.so\n"
            "TypesConfig /dev/null\n"
            "DocumentRoot %4\n"
            "Alias /basic %4\n"
            "Alias /digest %4\n"
            "<Directory %4>\n"
            "  Require all granted\n"
            "</Directory>\n"
            "<Location /basic>\n"
            "  AuthType Basic\n"
            "  AuthName \"basic realm\"\n"
            "  AuthBasicProvider file\n"
            "  AuthUserFile %5/htpasswd\n"
            "  Require valid-user\n"
            "</Location>\n"
            "<Location /digest>\n"
            "  AuthType Digest\n"
            "  AuthName \"digest realm\"\n"
            "  AuthDigestDomain /digest/\n"
            "  AuthDigestProvider file\n"
            "  AuthUserFile %5/htdigest\n"
            "  Require valid-user\n"
            "</Location>\n")
                                 .arg(dir)
                                 .arg(port)
                                 .arg(ApacheModules, m_dir.filePath(QStringLiteral("www")), m_dir.path());
        // A failed write ends the attempts at once, as another port would not help.
        if (!TestFiles::writeFile(dir + QStringLiteral("/apache.conf"), conf.toUtf8())) {
            *why = QStringLiteral("cannot write the configuration of Apache");
            return false;
        }
        // FOREGROUND keeps Apache from detaching, so the process started here remains the server
        // itself.
        if (m_apache.start(Apache, {QStringLiteral("-D"), QStringLiteral("FOREGROUND"), QStringLiteral("-f"),
                                    dir + QStringLiteral("/apache.conf")},
                           QStringLiteral("127.0.0.1"), port, why)) {
            // Stored only after a successful start, so urlOf() builds addresses with the port of
            // the attempt that worked.
            m_apachePort = port;
            return true;
        }
    }
    return false;
}

// Works as startApache() does, with new ports for up to three attempts, but passes only the server
// block to TlsSite::startNginx(). The whole site is protected, and the password file is the one
// Apache's /basic reads.
bool TestSignInPeers::startNginx(QString *why)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = ServerProcess::freePort();
        const QString server = QStringLiteral(
            "  server {\n"
            "    listen 127.0.0.1:%1;\n"
            "    root %2;\n"
            "    location / {\n"
            "      auth_basic \"nginx realm\";\n"
            "      auth_basic_user_file %3/htpasswd;\n"
            "    }\n"
            "  }\n")
                                   .arg(port)
                                   .arg(m_dir.filePath(QStringLiteral("www")), m_dir.path());
        if (TlsSite::startNginx(m_nginx, m_dir.filePath(QStringLiteral("nginx")), server, QStringLiteral("127.0.0.1"),
                                port, why)) {
            m_nginxPort = port;
            return true;
        }
    }
    return false;
}

QString TestSignInPeers::urlOf(Peer peer, const QString &userInfo) const
{
    const QString at = userInfo.isEmpty() ? QString() : userInfo + QLatin1Char('@');
    switch (peer) {
    case Peer::ApacheBasic: return QStringLiteral("http://%1%2:%3/basic/f.bin").arg(at, Address).arg(m_apachePort);
    case Peer::ApacheDigest: return QStringLiteral("http://%1%2:%3/digest/f.bin").arg(at, Address).arg(m_apachePort);
    case Peer::NginxBasic: return QStringLiteral("http://%1%2:%3/f.bin").arg(at, Address).arg(m_nginxPort);
    }
    return {};
}

// The rows vary where the password comes from: the URL, .netrc or the dialog. An empty realm says
// that no dialog may be asked for.
void TestSignInPeers::signIn_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QString>("userInfo");   // in the URL
    QTest::addColumn<QByteArray>("netrc");
    QTest::addColumn<QString>("typed");      // the password typed into the dialog; null: Cancel
    QTest::addColumn<qint64>("existing");    // bytes of the file already there, continued
    QTest::addColumn<QString>("realm");      // the dialog's, when it is asked
    QTest::addColumn<bool>("completes");

    // The entry names the host without a port, so the same text serves the Apache and the nginx
    // rows.
    const QByteArray netrc = "machine 127.0.0.1 login ann password s3cret\n";
    QTest::newRow("Apache Basic, the URL's user information")
        << Peer::ApacheBasic << "ann:s3cret" << QByteArray() << QString() << qint64(0) << QString() << true;
    QTest::newRow("Apache Basic, a wrong password in the URL, then the dialog")
        << Peer::ApacheBasic << "ann:guess" << QByteArray() << "s3cret" << qint64(0) << "basic realm" << true;
    QTest::newRow("Apache Digest, .netrc, continued")
        << Peer::ApacheDigest << QString() << netrc << QString() << qint64(100000) << QString() << true;
    QTest::newRow("Apache Digest, the dialog")
        << Peer::ApacheDigest << "ann" << QByteArray() << "s3cret" << qint64(0) << "digest realm" << true;
    // The null typed password makes the handler in signIn() cancel, so this row ends in failure
    // after one request.
    QTest::newRow("Apache Digest, a wrong password, cancelled")
        << Peer::ApacheDigest << "ann:guess" << QByteArray() << QString() << qint64(0) << "digest realm" << false;
    QTest::newRow("nginx Basic, .netrc") << Peer::NginxBasic << QString() << netrc << QString() << qint64(0)
                                         << QString() << true;
    QTest::newRow("nginx Basic, the dialog, continued") << Peer::NginxBasic << QString() << QByteArray() << "s3cret"
                                                        << qint64(5000) << "nginx realm" << true;
}

// Runs one download against a real server and plays the user at the dialog, then checks how often
// and with what the dialog was asked, and what is on disk.
void TestSignInPeers::signIn()
{
    QFETCH(Peer, peer);
    QFETCH(QString, userInfo);
    QFETCH(QByteArray, netrc);
    QFETCH(QString, typed);
    QFETCH(qint64, existing);
    QFETCH(QString, realm);
    QFETCH(bool, completes);

    const QString netrcPath = m_dir.filePath(QStringLiteral("home/.netrc"));
    // The home directory is shared by all rows, so an entry left by an earlier row could sign in
    // where the dialog is expected.
    QFile::remove(netrcPath);
    if (!netrc.isEmpty())
        QVERIFY(TestFiles::writeFile(netrcPath, netrc));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    // The part already there is the true beginning of the served file, so a correctly continued
    // download equals the whole content.
    if (existing > 0)
        QVERIFY(TestFiles::writeFile(path, m_content.left(existing)));
    FileService files;
    Clock clock;
    Winsock winsock;
    Transfer transfer(files, clock, winsock);
    QList<Transfer::SignInRequest> asked;
    connect(&transfer, &Transfer::signInNeeded, &transfer, [&](const Transfer::SignInRequest &request) {
        asked.append(request);
        // The answer comes from a timer, after the signal handler has returned, as a dialog's
        // would. A second request is cancelled, so a refused password ends the transfer instead of
        // being typed again and again, and the count checked below then shows it.
        QTimer::singleShot(1, &transfer, [&] {
            if (typed.isNull() || asked.size() > 1)
                transfer.cancelSignIn();
            else
                transfer.signIn(Credentials{QStringLiteral("ann"), typed}, false);
        });
    });
    QSignalSpy failed(&transfer, &Transfer::failed);
    QVERIFY(transfer.start(urlOf(peer, userInfo), path, existing > 0 ? Transfer::Mode::Resume : Transfer::Mode::New));
    // The macro runs the event loop while it waits, which the timer above needs. Both end states
    // stop the wait, so a failure shows at once and not after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.state() == Transfer::State::Completed
                                 || transfer.state() == Transfer::State::Failed, 20000);

    QCOMPARE(asked.size(), realm.isEmpty() ? 0 : 1);
    if (!realm.isEmpty()) {
        QCOMPARE(asked.first().realm, realm);
        // The dialog is given the name from the URL without its password: "ann:guess" gives "ann",
        // and no user information gives an empty name.
        QCOMPARE(asked.first().user, userInfo.section(QLatin1Char(':'), 0, 0));
        // Over plain http, Basic sends the password merely base64-encoded, while Digest sends only
        // a hash made with it.
        QCOMPARE(asked.first().unencrypted, peer != Peer::ApacheDigest);
    }
    if (completes) {
        QCOMPARE(transfer.state(), Transfer::State::Completed);
        QCOMPARE(TestFiles::readFile(path), m_content);
        // Status 206 shows that the server sent only the rest of the file. Equal content alone
        // would also be reached by fetching everything again.
        QVERIFY(transfer.counters().HeaderText.startsWith(existing > 0 ? "HTTP/1.1 206" : "HTTP/1.1 200"));
    } else {
        QCOMPARE(transfer.state(), Transfer::State::Failed);
        QVERIFY(failed.first().first().value<Transfer::Failure>().reason.contains(QStringLiteral("cancelled")));
        // No file may be left at the target path after a cancelled sign-in.
        QVERIFY(!QFile::exists(path));
    }
}

QTEST_GUILESS_MAIN(TestSignInPeers)
#include "tst_signinpeers.moc"

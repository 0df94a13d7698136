#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/x509.h>

#include "common/MissingPeer.h"
#include "common/ServerProcess.h"
#include "common/TestFiles.h"
#include "common/TlsSite.h"
#include "platform/NamedCertificates.h"
#include "platform/TlsConfiguration.h"
#include "platform/Winsock.h"

// The certificates that SSL_CERT_FILE and SSL_CERT_DIR name are found by the subjects a server's
// chain names, not read whole for each connection: the same chains are accepted and refused as
// when every one of them was trusted, in the same words, against nginx with a test CA, its
// look-alikes and intermediates made here. Each variable takes the place of its half of the
// system's trust, as OpenSSL reads them.
class TestNamedCertificates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameCertificatesAsQt_data();
    void sameCertificatesAsQt();
    void nothingReadable_data();
    void nothingReadable();
    void trustFolder_data();
    void trustFolder();
    void changedFolderIsReadAgain();
    void systemHalf_data();
    void systemHalf();

private:
    bool openssl(const QStringList &arguments);
    // Where Winsock's TLS connection to the server with that certificate ends: empty when it is
    // accepted, otherwise the error.
    QString connectTo(const QString &certificate, const QProcessEnvironment &env);
    // The folder made of entries: "NAME=A+B" a file of those certificates, "NAME=|pipe" a named
    // pipe, "NAME->TARGET" a link;
    // {hash} in a name is the subject hash of the test CA, as c_rehash names its links.
    QString folderOf(const QStringList &entries);

    QTemporaryDir m_dir;
    QString m_certificates;
    QString m_hash;
    ServerProcess m_nginx;
    QMap<QString, quint16> m_ports;
    int m_folders = 0;
};

namespace {

QString subjectHash(const QSslCertificate &certificate)
{
    const unsigned long hash = X509_NAME_hash_ex(
        X509_get_subject_name(static_cast<X509 *>(certificate.handle())), nullptr, nullptr, nullptr);
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QProcessEnvironment environment(const QString &variable, const QString &value)
{
    QProcessEnvironment env;
    env.insert(variable, value);
    return env;
}

}

bool TestNamedCertificates::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_certificates);
    process.start(QStringLiteral("openssl"), arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    qWarning("openssl %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), process.readAllStandardError().constData());
    return false;
}

void TestNamedCertificates::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QSslSocket::supportsSsl(), "Qt's TLS backend is not available");
    m_certificates = m_dir.filePath(QStringLiteral("certs"));
    QString why;
    QVERIFY2(TlsSite::makeCertificates(m_certificates, &why), qPrintable(why));
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(m_certificates + QStringLiteral("/ca.pem"));
    QCOMPARE(ca.size(), 1);
    m_hash = subjectHash(ca.first());

    // Certificates of the test CA's name that anchor nothing; the CA's key with its dates in the
    // past; and an intermediate CA with a server certificate of its own.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    const QStringList caExtensions{"-addext", "basicConstraints=critical,CA:true", "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign"};
    QVERIFY(openssl(QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", "other-ca.key", "-out", "other-ca.pem", "-days", "30", "-subj",
                                  "/CN=Fetchmere Test CA"}
                    + caExtensions));
    QProcess text;
    text.start(QStringLiteral("openssl"), {"x509", "-noout", "-ext", "subjectKeyIdentifier", "-in",
                                           m_certificates + QStringLiteral("/ca.pem")});
    QVERIFY(text.waitForFinished(60000));
    const QString caKeyId = QString::fromLatin1(text.readAllStandardOutput()).split(QLatin1Char('\n')).value(1).trimmed();
    QVERIFY2(caKeyId.count(QLatin1Char(':')) == 19, qPrintable(caKeyId));
    QVERIFY(openssl(QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", "lookalike-ca.key", "-out", "lookalike-ca.pem", "-days", "30", "-subj",
                                  "/CN=Fetchmere Test CA", "-addext", "subjectKeyIdentifier=" + caKeyId,
                                  "-addext", "authorityKeyIdentifier=keyid:always"}
                    + caExtensions));
    QVERIFY(TestFiles::writeFile(m_certificates + QStringLiteral("/ca.cnf"),
                                 "[ca]\ndefault_ca = old\n[old]\ndir = .\ndatabase = index.txt\nserial = serial\n"
                                 "new_certs_dir = .\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                                 "email_in_dn = no\n[any]\ncommonName = supplied\n"
                                 "[authority]\nbasicConstraints = critical,CA:true\n"
                                 "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
                                 "[leaf]\nbasicConstraints = critical,CA:false\n"
                                 "keyUsage = critical,digitalSignature,keyEncipherment\n"
                                 "extendedKeyUsage = serverAuth\n"
                                 "subjectAltName = DNS:localhost,IP:127.0.0.1\n"
                                 "[client-leaf]\nbasicConstraints = critical,CA:false\n"
                                 "keyUsage = critical,digitalSignature,keyEncipherment\n"
                                 "extendedKeyUsage = clientAuth\n"
                                 "subjectAltName = DNS:localhost,IP:127.0.0.1\n"
                                 "[client-authority]\nbasicConstraints = critical,CA:true\n"
                                 "keyUsage = critical,keyCertSign,cRLSign\nextendedKeyUsage = clientAuth\n"
                                 "[not-authority]\nbasicConstraints = critical,CA:false\n"
                                 "keyUsage = critical,keyCertSign,cRLSign\n"
                                 "[unconstrained-authority]\nkeyUsage = critical,keyCertSign,cRLSign\n"
                                 "[permitted-authority]\nbasicConstraints = critical,CA:true\n"
                                 "keyUsage = critical,keyCertSign,cRLSign\n"
                                 "nameConstraints = critical,permitted;DNS:example.com\n"
                                 "[excluded-authority]\nbasicConstraints = critical,CA:true\n"
                                 "keyUsage = critical,keyCertSign,cRLSign\n"
                                 "nameConstraints = critical,excluded;DNS:localhost,excluded;IP:127.0.0.0/255.0.0.0\n"
                                 "[last-authority]\nbasicConstraints = critical,CA:true,pathlen:0\n"
                                 "keyUsage = critical,keyCertSign,cRLSign\n"));
    QVERIFY(TestFiles::writeFile(m_certificates + QStringLiteral("/index.txt"), ""));
    QVERIFY(TestFiles::writeFile(m_certificates + QStringLiteral("/serial"), "2000\n"));
    QVERIFY(openssl({"req", "-new", "-key", "ca.key", "-subj", "/CN=Fetchmere Test CA", "-out", "ca.csr"}));
    QVERIFY(openssl({"ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "ca.key", "-extensions",
                     "authority", "-notext", "-startdate", "20200101000000Z", "-enddate", "20201231000000Z", "-in",
                     "ca.csr", "-out", "ca-expired.pem"}));
    QVERIFY(openssl(QStringList{"req", "-new"} + ec
                    + QStringList{"-keyout", "intermediate.key", "-subj", "/CN=Fetchmere Test Intermediate", "-out",
                                  "intermediate.csr"}));
    QVERIFY(openssl({"ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key", "-extensions",
                     "authority", "-notext", "-days", "30", "-in", "intermediate.csr", "-out", "intermediate.pem"}));
    QVERIFY(openssl(QStringList{"req", "-new"} + ec
                    + QStringList{"-keyout", "deep.key", "-subj", "/CN=deep", "-out", "deep.csr"}));
    QVERIFY(openssl({"ca", "-batch", "-config", "ca.cnf", "-cert", "intermediate.pem", "-keyfile", "intermediate.key",
                     "-extensions", "leaf", "-notext", "-days", "30", "-in", "deep.csr", "-out", "deep.pem"}));
    // A subject far into the encoding, past a long issuer's name.
    QString longName = QStringLiteral("/CN=long");
    for (char unit = 'a'; unit < 'a' + 16; ++unit)
        longName += QStringLiteral("/OU=") + QString(60, QLatin1Char(unit));
    QVERIFY(openssl(QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", "long-name.key", "-out", "long-name.pem", "-days", "30", "-subj", longName}));
    // A CA whose key is too short for the security level of TLS.
    QVERIFY(openssl(QStringList{"req", "-x509", "-newkey", "rsa:512", "-nodes", "-keyout", "weak-ca.key", "-out",
                                "weak-ca.pem", "-days", "30", "-subj", "/CN=Fetchmere Weak CA"}
                    + caExtensions));
    QVERIFY(openssl(QStringList{"req", "-new"} + ec
                    + QStringList{"-keyout", "weak.key", "-subj", "/CN=weak", "-out", "weak.csr"}));
    QVERIFY(openssl({"ca", "-batch", "-config", "ca.cnf", "-cert", "weak-ca.pem", "-keyfile", "weak-ca.key",
                     "-extensions", "leaf", "-notext", "-days", "30", "-in", "weak.csr", "-out", "weak.pem"}));
    QVERIFY(TestFiles::writeFile(m_certificates + QStringLiteral("/chained.pem"),
                                 TestFiles::readFile(m_certificates + QStringLiteral("/deep.pem"))
                                     + TestFiles::readFile(m_certificates + QStringLiteral("/intermediate.pem"))));
    QVERIFY(QFile::copy(m_certificates + QStringLiteral("/deep.key"), m_certificates + QStringLiteral("/chained.key")));

    // The probes a chain must not pass: the test CA's own key dated in the future; server
    // certificates for clients only, of 1024 bits, signed with SHA-1; intermediates for clients
    // only, that are no CA or say nothing of it, that may certify other names only, or one more
    // than their root allows. A server sends its certificate and the intermediates above it.
    QVERIFY(openssl({"ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "ca.key", "-extensions",
                     "authority", "-notext", "-startdate", "20990101000000Z", "-enddate", "20991231000000Z", "-in",
                     "ca.csr", "-out", "ca-future.pem"}));
    // issue(name, issuer, extensions, key, digest): a certificate of the issuer's for the name.
    const auto issue = [this, &ec](const QString &name, const QString &issuer, const QString &extensions,
                                   const QStringList &key, const QString &digest) {
        return openssl(QStringList{"req", "-new"} + key
                       + QStringList{"-keyout", name + ".key", "-subj", "/CN=" + name, "-out", name + ".csr"})
            && openssl({"ca", "-batch", "-config", "ca.cnf", "-cert", issuer + ".pem", "-keyfile", issuer + ".key",
                        "-extensions", extensions, "-notext", "-days", "30", "-md", digest, "-in", name + ".csr",
                        "-out", name + ".pem"});
    };
    QVERIFY(issue("client-only", "ca", "client-leaf", ec, "sha256"));
    QVERIFY(issue("rsa1024", "ca", "leaf", {"-newkey", "rsa:1024", "-nodes"}, "sha256"));
    QVERIFY(issue("sha1", "ca", "leaf", ec, "sha1"));
    const QList<QStringList> below{{"client-ca", "client-authority"}, {"not-ca", "not-authority"},
                                   {"unconstrained-ca", "unconstrained-authority"},
                                   {"permitted-ca", "permitted-authority"}, {"excluded-ca", "excluded-authority"}};
    for (const QStringList &authority : below) {
        QVERIFY(issue(authority.at(0), "ca", authority.at(1), ec, "sha256"));
        QVERIFY(issue("via-" + authority.at(0), authority.at(0), "leaf", ec, "sha256"));
    }
    QVERIFY(issue("last-ca", "ca", "last-authority", ec, "sha256"));
    QVERIFY(issue("below-last-ca", "last-ca", "authority", ec, "sha256"));
    QVERIFY(issue("via-below-last-ca", "below-last-ca", "leaf", ec, "sha256"));
    const auto sendsAbove = [this](const QString &name, const QStringList &above) {
        QByteArray pem = TestFiles::readFile(m_certificates + QLatin1Char('/') + name + QStringLiteral(".pem"));
        for (const QString &authority : above)
            pem += TestFiles::readFile(m_certificates + QLatin1Char('/') + authority + QStringLiteral(".pem"));
        return TestFiles::writeFile(m_certificates + QLatin1Char('/') + name + QStringLiteral(".pem"), pem);
    };
    for (const QStringList &authority : below)
        QVERIFY(sendsAbove("via-" + authority.at(0), {authority.at(0)}));
    QVERIFY(sendsAbove("via-below-last-ca", {"below-last-ca", "last-ca"}));

    if (const QString missing = TlsSite::whyNoNginx(); !missing.isEmpty())
        SKIP_WITHOUT_PEER(missing);
    const QString root = m_dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(TestFiles::writeFile(root + QStringLiteral("/index.html"), "hello\n"));
    const QStringList served{"valid", "expired", "wrong-name", "self-signed", "chained", "deep", "weak",
                             "client-only", "rsa1024", "sha1", "via-client-ca", "via-not-ca",
                             "via-unconstrained-ca", "via-permitted-ca", "via-excluded-ca", "via-below-last-ca"};
    // nginx, at the security level of its TLS settings, would not load these.
    const QStringList weak{"rsa1024", "sha1"};
    // A port found free can be taken before nginx binds it: a few tries with fresh ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString servers;
        for (const QString &name : served) {
            m_ports[name] = ServerProcess::freePort();
            servers += QStringLiteral("  server {\n    listen 127.0.0.1:%1 ssl;\n    ssl_certificate %2/%3.pem;\n"
                                      "    ssl_certificate_key %2/%3.key;\n    ssl_protocols TLSv1.2 TLSv1.3;\n%5"
                                      "    root %4;\n  }\n")
                           .arg(m_ports[name])
                           .arg(m_certificates, name, root,
                                weak.contains(name) ? QStringLiteral("    ssl_ciphers DEFAULT:@SECLEVEL=0;\n")
                                                    : QString());
        }
        if (TlsSite::startNginx(m_nginx, m_dir.filePath(QStringLiteral("nginx")), servers,
                                QStringLiteral("127.0.0.1"), m_ports.values(), &why))
            return;
    }
    QFAIL(qPrintable(why));
}

QString TestNamedCertificates::connectTo(const QString &certificate, const QProcessEnvironment &env)
{
    Winsock winsock;
    winsock.setEnvironment(env);
    bool connected = false;
    QString error;
    connect(&winsock, &Winsock::Connected, this, [&] { connected = true; });
    connect(&winsock, &Winsock::Error, this, [&](const QString &reason) { error = reason; });
    winsock.Connect(Winsock::Scheme::Https, QStringLiteral("localhost"), m_ports.value(certificate));
    if (!QTest::qWaitFor([&] { return connected || !error.isEmpty(); }, 60000))
        return QStringLiteral("no end after a minute");
    return error;
}

QString TestNamedCertificates::folderOf(const QStringList &entries)
{
    const QString folder = m_dir.filePath(QStringLiteral("folder-%1").arg(++m_folders));
    if (!QDir().mkpath(folder))
        return {};
    for (QString entry : entries) {
        entry.replace(QStringLiteral("{hash}"), m_hash);
        if (const qsizetype arrow = entry.indexOf(QStringLiteral("->")); arrow > 0) {
            if (!QFile::link(entry.mid(arrow + 2), folder + QLatin1Char('/') + entry.left(arrow)))
                return {};
            continue;
        }
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (entry.mid(eq + 1) == QLatin1String("|pipe")) {
            if (::mkfifo(QFile::encodeName(folder + QLatin1Char('/') + entry.left(eq)).constData(), 0644) != 0)
                return {};
            continue;
        }
        QByteArray bytes;
        for (const QString &source : entry.mid(eq + 1).split(QLatin1Char('+')))
            bytes += TestFiles::readFile(m_certificates + QLatin1Char('/') + source + QStringLiteral(".pem"));
        if (!TestFiles::writeFile(folder + QLatin1Char('/') + entry.left(eq), bytes))
            return {};
    }
    return folder;
}

void TestNamedCertificates::sameCertificatesAsQt_data()
{
    QTest::addColumn<QByteArray>("pem");  // {NAME}: that certificate as openssl wrote it
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("endless");    // no line end after the last marker
    QTest::newRow("one") << QByteArray("{ca}") << QByteArray("\n") << false;
    QTest::newRow("three in a bundle, text between")
        << QByteArray("# roots\n{ca}\nsome words\n{other-ca}{self-signed}") << QByteArray("\n") << false;
    QTest::newRow("CRLF line ends, spaces after the markers") << QByteArray("{ca}{other-ca}") << QByteArray("  \r\n")
                                                              << false;
    QTest::newRow("no line end after the last marker") << QByteArray("{other-ca}{ca}") << QByteArray("\n") << true;
    QTest::newRow("damaged block between good ones")
        << QByteArray("{ca}-----BEGIN CERTIFICATE-----\nMIIBdamaged\n-----END CERTIFICATE-----\n{other-ca}")
        << QByteArray("\n") << false;
    QTest::newRow("a key and a trusted certificate beside")
        << QByteArray("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"
                      "-----BEGIN TRUSTED CERTIFICATE-----\nAAAA\n-----END TRUSTED CERTIFICATE-----\n{self-signed}")
        << QByteArray("\n") << false;
    QTest::newRow("a subject far into the certificate") << QByteArray("{long-name}{ca}") << QByteArray("\n") << false;
    QTest::newRow("a marker without its line end ends the reading")
        << QByteArray("{ca}-----BEGIN CERTIFICATE-----{other-ca}") << QByteArray("\n") << false;
}

// Every certificate that Qt reads from a file is found under its subject, and nothing else is.
void TestNamedCertificates::sameCertificatesAsQt()
{
    QFETCH(QByteArray, pem);
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, endless);
    const QStringList names{"ca", "other-ca", "self-signed", "valid", "long-name"};
    for (const QString &name : names) {
        QByteArray block = TestFiles::readFile(m_certificates + QLatin1Char('/') + name + QStringLiteral(".pem"));
        pem.replace("{" + name.toLatin1() + "}", block.replace("\n", lineEnd));
    }
    if (endless)
        pem.chop(lineEnd.size());
    const QString file = m_dir.filePath(QStringLiteral("bundle-%1.pem").arg(QTest::currentDataTag()));
    QVERIFY(TestFiles::writeFile(file, pem));
    const QList<QSslCertificate> qt = QSslCertificate::fromPath(file);
    QVERIFY(!qt.isEmpty());
    const NamedCertificates named(environment(QStringLiteral("SSL_CERT_FILE"), file));
    QCOMPARE(named.problem(), QString());
    QList<QSslCertificate> found;
    for (const QString &name : names) {
        const QSslCertificate certificate =
            QSslCertificate::fromPath(m_certificates + QLatin1Char('/') + name + QStringLiteral(".pem")).value(0);
        for (const QSslCertificate &match :
             named.withSubject(X509_get_subject_name(static_cast<X509 *>(certificate.handle())))) {
            if (!found.contains(match))
                found << match;
        }
    }
    QCOMPARE(found.size(), qt.size());
    for (const QSslCertificate &certificate : qt)
        QVERIFY2(found.contains(certificate), qPrintable(certificate.subjectDisplayName()));
}

void TestNamedCertificates::nothingReadable_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("folder of a key and a damaged block") << "SSL_CERT_DIR" << QStringList{"key=ca.key", "bad=damaged"};
    QTest::newRow("empty folder") << "SSL_CERT_DIR" << QStringList{};
    QTest::newRow("file of a key") << "SSL_CERT_FILE" << QStringList{"key=ca.key"};
}

void TestNamedCertificates::nothingReadable()
{
    QFETCH(QString, variable);
    QFETCH(QStringList, entries);
    QVERIFY(TestFiles::writeFile(m_certificates + QStringLiteral("/damaged.pem"),
                                 "-----BEGIN CERTIFICATE-----\nMIIBdamaged\n-----END CERTIFICATE-----\n"));
    const QString folder = folderOf(entries);
    QVERIFY(!folder.isEmpty());
    const QString named = variable == QLatin1String("SSL_CERT_FILE") ? folder + QStringLiteral("/key") : folder;
    const QString problem = NamedCertificates(environment(variable, named)).problem();
    QCOMPARE(problem, QStringLiteral("%1 names %2, which holds no certificates that can be read.").arg(variable, named));
}

void TestNamedCertificates::trustFolder_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("words");  // empty: accepted
    const QString untrusted = QStringLiteral("The certificate is not trusted.");
    QTest::newRow("anchor behind its hash link") << QStringList{"test-ca.pem=ca", "{hash}.0->test-ca.pem"} << "valid" << "";
    QTest::newRow("anchor in a bundle with others")
        << QStringList{"bundle.crt=other-ca+self-signed+ca"} << "valid" << "";
    QTest::newRow("anchor beside a pipe, a folder and a broken link")
        << QStringList{"0-pipe=|pipe", "1-folder.pem->.", "2-gone.pem->gone.pem", "test-ca.pem=ca"} << "valid" << "";
    QTest::newRow("anchor linked wrongly") << QStringList{"00000000.0=ca"} << "valid" << "";
    QTest::newRow("same subject hash, the anchor second")
        << QStringList{"{hash}.0=other-ca", "{hash}.1=ca"} << "valid" << "";
    QTest::newRow("same subject hash, the anchor first")
        << QStringList{"{hash}.0=ca", "{hash}.1=other-ca"} << "valid" << "";
    QTest::newRow("only another CA of the same name") << QStringList{"{hash}.0=other-ca"} << "valid" << untrusted;
    QTest::newRow("a look-alike of the anchor's name and key id")
        << QStringList{"{hash}.0=lookalike-ca"} << "valid" << "The certificate is damaged or forged.";
    QTest::newRow("expired anchor") << QStringList{"{hash}.0=ca-expired"} << "valid" << untrusted;
    QTest::newRow("expired copy of the anchor beside it")
        << QStringList{"{hash}.0=ca-expired", "{hash}.1=ca"} << "valid" << "";
    QTest::newRow("name mismatch") << QStringList{"{hash}.0=ca"} << "wrong-name"
                                   << "The certificate was issued for another name.";
    QTest::newRow("expired server certificate") << QStringList{"{hash}.0=ca"} << "expired"
                                                << "The certificate has expired.";
    QTest::newRow("the server's own certificate") << QStringList{"server.pem=self-signed"} << "self-signed" << "";
    QTest::newRow("self-signed server, not named") << QStringList{"{hash}.0=ca"} << "self-signed"
                                                   << "The certificate is self-signed and not trusted.";
    QTest::newRow("root named, intermediate sent") << QStringList{"{hash}.0=ca"} << "chained" << "";
    QTest::newRow("root and intermediate named, neither sent")
        << QStringList{"{hash}.0=ca", "intermediate.pem=intermediate"} << "deep" << "";
    QTest::newRow("intermediate neither named nor sent") << QStringList{"{hash}.0=ca"} << "deep" << untrusted;
    QTest::newRow("intermediate alone named") << QStringList{"intermediate.pem=intermediate"} << "chained"
                                              << untrusted;
    QTest::newRow("root of a key too short") << QStringList{"weak.pem=weak-ca"} << "weak"
                                             << "The key of an authority that vouches for the certificate is too short to be safe.";
    QTest::newRow("anchor not valid yet") << QStringList{"{hash}.0=ca-future"} << "valid"
                                          << "The certificate is not valid yet.";
    const QString notForServers = QStringLiteral("The certificate is not meant for a web server.");
    QTest::newRow("server certificate for clients only") << QStringList{"{hash}.0=ca"} << "client-only" << notForServers;
    QTest::newRow("intermediate for clients only") << QStringList{"{hash}.0=ca"} << "via-client-ca" << notForServers;
    QTest::newRow("intermediate that is no CA") << QStringList{"{hash}.0=ca"} << "via-not-ca"
                                                << untrusted + " " + notForServers;
    QTest::newRow("intermediate that says nothing of being a CA") << QStringList{"{hash}.0=ca"}
                                                                  << "via-unconstrained-ca" << untrusted;
    const QString outsideItsNames =
        QStringLiteral("The certificate names a host that the authority vouching for it may not certify.");
    QTest::newRow("name outside the intermediate's permitted names") << QStringList{"{hash}.0=ca"} << "via-permitted-ca"
                                                                      << outsideItsNames;
    QTest::newRow("name the intermediate excludes") << QStringList{"{hash}.0=ca"} << "via-excluded-ca"
                                                    << outsideItsNames;
    QTest::newRow("one intermediate more than the path length allows")
        << QStringList{"{hash}.0=ca"} << "via-below-last-ca" << untrusted;
    QTest::newRow("server key of 1024 bits") << QStringList{"{hash}.0=ca"} << "rsa1024"
                                             << "The certificate's key is too short to be safe.";
    QTest::newRow("server certificate signed with SHA-1")
        << QStringList{"{hash}.0=ca"} << "sha1" << "The certificate is signed with a digest too weak to be safe, such as SHA-1.";
    QTest::newRow("the server's certificate, its CA not named") << QStringList{"valid.pem=valid"} << "valid"
                                                                << untrusted;
}

// SSL_CERT_DIR alone; the system's store is not asked for the test CA, which it does not hold.
void TestNamedCertificates::trustFolder()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, server);
    QFETCH(QString, words);
    const QString folder = folderOf(entries);
    QVERIFY(!folder.isEmpty());
    const QString error = connectTo(server, environment(QStringLiteral("SSL_CERT_DIR"), folder));
    if (words.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.startsWith(words + QStringLiteral(" No secure connection")), qPrintable(error));
}

// A trust folder changed while the program runs is read as it is now: an anchor taken away is no
// longer trusted, one put in is.
void TestNamedCertificates::changedFolderIsReadAgain()
{
    const QString folder = folderOf({"test-ca.pem=ca"});
    QVERIFY(!folder.isEmpty());
    const QProcessEnvironment env = environment(QStringLiteral("SSL_CERT_DIR"), folder);
    QCOMPARE(connectTo(QStringLiteral("valid"), env), QString());
    const QString file = folder + QStringLiteral("/test-ca.pem");
    QVERIFY(TestFiles::writeFile(file, TestFiles::readFile(m_certificates + QStringLiteral("/other-ca.pem"))));
    QVERIFY(connectTo(QStringLiteral("valid"), env).startsWith(QStringLiteral("The certificate is not trusted.")));
    QVERIFY(QFile::copy(m_certificates + QStringLiteral("/ca.pem"), folder + QStringLiteral("/added.pem")));
    QCOMPARE(connectTo(QStringLiteral("valid"), env), QString());
    QVERIFY(QFile::remove(folder + QStringLiteral("/added.pem")));
    QVERIFY(connectTo(QStringLiteral("valid"), env).startsWith(QStringLiteral("The certificate is not trusted.")));
}

void TestNamedCertificates::systemHalf_data()
{
    QTest::addColumn<QString>("file");             // SSL_CERT_FILE: that certificate's file; empty: not set
    QTest::addColumn<QStringList>("folder");       // SSL_CERT_DIR: a folder of these entries; empty: not set
    QTest::addColumn<QString>("systemFile");       // the system's bundle: that certificate's file
    QTest::addColumn<QStringList>("systemFolder"); // the system's folder, read by subject hash
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("words");            // empty: accepted
    QTest::addColumn<QString>("host");             // connected to; localhost unless given
    const QString untrusted = QStringLiteral("The certificate is not trusted.");
    QTest::newRow("SSL_CERT_FILE named, the system's folder anchors")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"{hash}.0=ca"} << "valid" << "" << QString();
    QTest::newRow("SSL_CERT_FILE named, the system's folder anchors, address")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"{hash}.0=ca"} << "valid" << "" << "127.0.0.1";
    // Anchored in the system's half, checked as strictly as anywhere.
    QTest::newRow("SSL_CERT_FILE named, the system's folder anchors an expired certificate")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"{hash}.0=ca"} << "expired"
        << "The certificate has expired." << QString();
    QTest::newRow("SSL_CERT_FILE named, the system's folder anchors a certificate for another name")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"{hash}.0=ca"} << "wrong-name"
        << "The certificate was issued for another name." << QString();
    QTest::newRow("SSL_CERT_FILE named, the system's bundle would anchor")
        << "other-ca" << QStringList{} << "ca" << QStringList{"{hash}.0=other-ca"} << "valid" << untrusted << QString();
    QTest::newRow("SSL_CERT_DIR named, the system's bundle anchors")
        << "" << QStringList{"other.pem=other-ca"} << "ca" << QStringList{"{hash}.0=other-ca"} << "valid" << "" << QString();
    QTest::newRow("SSL_CERT_DIR named, the system's folder would anchor")
        << "" << QStringList{"other.pem=other-ca"} << "other-ca" << QStringList{"{hash}.0=ca"} << "valid" << untrusted << QString();
    // A user who names both trusts what they name alone.
    QTest::newRow("both named, only the system's would anchor")
        << "other-ca" << QStringList{"other.pem=other-ca"} << "ca" << QStringList{"{hash}.0=ca"} << "valid"
        << untrusted << QString();
    QTest::newRow("both named, the file anchors")
        << "ca" << QStringList{"other.pem=other-ca"} << "other-ca" << QStringList{} << "valid" << "" << QString();
    // As OpenSSL reads the system's folder: by the subject's hash, never every file in it.
    QTest::newRow("system's folder holds the anchor under its own name")
        << "other-ca" << QStringList{"test-ca.pem=ca"} << "other-ca" << QStringList{"test-ca.pem=ca"} << "valid"
        << "" << QString();
    QTest::newRow("system's folder holds the anchor without its hash link")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"test-ca.pem=ca"} << "valid" << untrusted << QString();
    QTest::newRow("root in the system's folder, intermediate sent")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"{hash}.0=ca"} << "chained" << "" << QString();
    QTest::newRow("second of the hash in the system's folder")
        << "other-ca" << QStringList{} << "other-ca" << QStringList{"{hash}.0=other-ca", "{hash}.1=ca"} << "valid" << "" << QString();
    // Without either, Qt's handshake; what it has no name for is still said in words.
    QTest::newRow("nothing named, a server key of 1024 bits")
        << "" << QStringList{} << "ca" << QStringList{} << "rsa1024"
        << "The certificate's key is too short to be safe. " + untrusted << QString();
}

// The half of the system's trust that SSL_CERT_FILE or SSL_CERT_DIR leaves, made here, on a TLS
// connection to nginx as the program makes it.
void TestNamedCertificates::systemHalf()
{
    QFETCH(QString, file);
    QFETCH(QStringList, folder);
    QFETCH(QString, systemFile);
    QFETCH(QStringList, systemFolder);
    QFETCH(QString, server);
    QFETCH(QString, words);
    QFETCH(QString, host);
    QProcessEnvironment env;
    if (!file.isEmpty())
        env.insert(QStringLiteral("SSL_CERT_FILE"), m_certificates + QLatin1Char('/') + file + QStringLiteral(".pem"));
    if (!folder.isEmpty())
        env.insert(QStringLiteral("SSL_CERT_DIR"), folderOf(folder));
    const SystemTrust system{m_certificates + QLatin1Char('/') + systemFile + QStringLiteral(".pem"),
                             folderOf(systemFolder)};
    const TlsConfiguration trust(env, system);
    QCOMPARE(trust.problem(), QString());
    QSslSocket socket;
    socket.setSslConfiguration(trust.sslConfiguration());
    QList<ChainError> refused;
    connect(&socket, &QSslSocket::sslErrors, this, [&](const QList<QSslError> &errors) {
        refused = trust.verdict(errors, socket.peerCertificateChain());
        if (refused.isEmpty())
            socket.ignoreSslErrors(errors);
    });
    // The name verified is the server's, as Winsock has it verified.
    socket.connectToHostEncrypted(host.isEmpty() ? QStringLiteral("localhost") : host, m_ports.value(server));
    QVERIFY(QTest::qWaitFor([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; },
                            60000));
    QCOMPARE(TlsConfiguration::describe(refused), words.isEmpty() ? QStringLiteral("The certificate was not accepted.") : words);
    QCOMPARE(socket.isEncrypted(), words.isEmpty());
}

QTEST_GUILESS_MAIN(TestNamedCertificates)
#include "tst_namedcertificates.moc"

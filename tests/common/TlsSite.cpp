/*
 * Runs nginx for tests that need a real web server with good and bad certificates. start()
 * collects server blocks, one written here for plain http and the others printed by a bash script,
 * and passes them to startNginx(), which wraps them in a whole configuration, writes it to disk
 * and starts the process. The certificates come from the same script, so
 * startWithOwnCertificates() makes them before it calls start(). Ports are chosen anew on each
 * attempt and kept in members, where tests look them up by certificate name. The functions that
 * can fail return false and put the reason into why.
 */
#include "common/TlsSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

#include "common/TestFiles.h"

const QStringList &TlsSite::certificateNames()
{
    // Each name is at once an argument for the script, the base name of the .pem and .key files
    // and a key of m_ports. "no-ranges" stays out of the list because it has no certificate of its
    // own: it is a second server with the "valid" one.
    static const QStringList names{QStringLiteral("valid"), QStringLiteral("expired"),
                                   QStringLiteral("self-signed"), QStringLiteral("wrong-name")};
    return names;
}

QSslConfiguration TlsSite::serverConfiguration(const QString &certificates, const QString &name)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // fromPath() gives an empty list for an absent or unreadable file, so the list has to be
    // tested before first() is called. If either file is missing the caller gets the default
    // configuration back, with no other sign of the failure.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificates + QLatin1Char('/') + name + ".pem");
    QFile key(certificates + QLatin1Char('/') + name + ".key");
    if (chain.isEmpty() || !key.open(QIODevice::ReadOnly))
        return configuration;
    configuration.setLocalCertificate(chain.first());
    // The key is parsed as an elliptic curve key in PEM; a key of another kind would come out
    // null. Only the first certificate of the file is used.
    configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    return configuration;
}

QString TlsSite::script()
{
    // Without the variable the path is relative, so the test then has to run from the top of the
    // source tree.
    return qEnvironmentVariable("FETCHMERE_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/tests/common/tls-site");
}

// Waits for the script to end. output is written only on success and why only on failure, so a
// caller may read just the one that matches the result.
static bool runScript(const QStringList &arguments, QByteArray *output, QString *why)
{
    QProcess process;
    process.start(QStringLiteral("bash"), QStringList{TlsSite::script()} + arguments);
    // waitForFinished() is false both when bash cannot be started and when 60 seconds pass. The
    // exit status comes before the exit code because the code means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *why = QStringLiteral("tls-site %1 failed: %2")
                   .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    *output = process.readAllStandardOutput();
    return true;
}

bool TlsSite::makeCertificates(const QString &dir, QString *why)
{
    QByteArray output;
    return runScript({QStringLiteral("certs"), dir}, &output, why);
}

QString TlsSite::whyNoNginx()
{
    // The fixed path is the one that startNginx() runs, so an nginx elsewhere in PATH does not
    // count.
    if (!QFileInfo(QStringLiteral("/usr/sbin/nginx")).isExecutable())
        return QStringLiteral("nginx is not installed at /usr/sbin/nginx (Debian package nginx-light)");
    return {};
}

QProcessEnvironment TlsSite::trusting(const QString &certificates)
{
    // The environment starts empty and holds this one variable. A process given it as it stands
    // gets no PATH or HOME from the test.
    QProcessEnvironment env;
    env.insert(QStringLiteral("SSL_CERT_FILE"), certificates + QStringLiteral("/ca.pem"));
    return env;
}

bool TlsSite::startNginx(ServerProcess &nginx, const QString &dir, const QString &servers, const QString &address,
                         const QList<quint16> &ports, QString *why)
{
    if (const QString missing = whyNoNginx(); !missing.isEmpty()) {
        *why = missing;
        return false;
    }
    // nginx creates the last folder of each temp path but not its parents. mkpath() also creates
    // dir itself, which the configuration file needs.
    QDir().mkpath(dir + QStringLiteral("/temp"));
    // Everything nginx writes stays in dir; without a master process it never changes user, so
    // the same configuration serves root and everyone else.
    const QString conf = QStringLiteral(
        "daemon off;\n"
        "master_process off;\n"
        "worker_processes 1;\n"
        "pid %1/nginx.pid;\n"
        "error_log %1/error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  access_log %1/access.log;\n"
        "  client_body_temp_path %1/temp/body;\n"
        "  proxy_temp_path %1/temp/proxy;\n"
        "  fastcgi_temp_path %1/temp/fastcgi;\n"
        "  uwsgi_temp_path %1/temp/uwsgi;\n"
        "  scgi_temp_path %1/temp/scgi;\n"
        "  default_type application/octet-stream;\n"
        "%2"
        "}\n").arg(dir, servers);
    // The arg() call with two values fills %1 and %2 in one pass, so a percent sign inside the
    // server blocks is not taken for a placeholder.
    if (!TestFiles::writeFile(dir + QStringLiteral("/nginx.conf"), conf.toUtf8())) {
        *why = QStringLiteral("cannot write ") + dir + QStringLiteral("/nginx.conf");
        return false;
    }
    // -e names the error log for the time before the configuration is read; without it nginx would
    // first try its built-in log path.
    return nginx.start(QStringLiteral("/usr/sbin/nginx"),
                       {QStringLiteral("-p"), dir, QStringLiteral("-e"), dir + QStringLiteral("/error.log"),
                        QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf")},
                       address, ports, why);
}

bool TlsSite::start(const QString &dir, const QString &certificates, const QString &root, const QString &address,
                    quint16 validPort, QString *why)
{
    if (const QString missing = whyNoNginx(); !missing.isEmpty()) {
        *why = missing;
        return false;
    }
    m_certificates = certificates;
    m_address = address;
    // A port found free can be taken before nginx binds it: a few tries with fresh ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_plainPort = ServerProcess::freePort(address);
        QByteArray servers = QStringLiteral("  server { listen %1:%2; root %3; }\n")
                                 .arg(address, QString::number(m_plainPort), root)
                                 .toUtf8();
        for (const QString &name : certificateNames()) {
            // A validPort that is not 0 is used again in each attempt, so a retry changes the
            // other ports but cannot get round that one being taken.
            quint16 port = name == QLatin1String("valid") && validPort ? validPort : ServerProcess::freePort(address);
            m_ports[name] = port;
            QByteArray block;
            // A failing script ends start() at once, since fresh ports would not help. Only a
            // failed start of nginx leads to another attempt.
            if (!runScript({QStringLiteral("server"), certificates, name,
                            QStringLiteral("%1:%2").arg(address).arg(port), root},
                           &block, why))
                return false;
            servers += block;
        }
        // A server that ignores ranges, for continuations it does not grant.
        m_ports[QStringLiteral("no-ranges")] = ServerProcess::freePort(address);
        QByteArray block;
        if (!runScript({QStringLiteral("server"), certificates, QStringLiteral("valid"),
                        QStringLiteral("%1:%2").arg(address).arg(m_ports[QStringLiteral("no-ranges")]), root},
                       &block, why))
            return false;
        // The text replaced is the root directive with its four spaces of indent, so it has to
        // match what the script prints. With no match the block stays as it was and this server
        // would honour ranges.
        servers += block.replace("    root ", "    max_ranges 0;\n    root ");
        // nginx listens on each port as soon as it is bound, while it still tries the others:
        // it is ready once it listens on all of them.
        QList<quint16> ports = m_ports.values();
        // That makes six ports to wait for: four certificates, "no-ranges" and plain http.
        ports += m_plainPort;
        if (startNginx(m_nginx, dir, QString::fromUtf8(servers), address, ports, why))
            return true;
    }
    return false;
}

bool TlsSite::startWithOwnCertificates(const QString &dir, const QString &root, QString *why)
{
    const QString certificates = dir + QStringLiteral("/certs");
    // The && keeps nginx from being started when the certificates could not be made.
    return makeCertificates(certificates, why)
           && start(dir + QStringLiteral("/nginx"), certificates, root, QStringLiteral("127.0.0.1"), 0, why);
}

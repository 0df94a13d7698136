/*
 * Runs squid in a folder of the test's own. start() opens the folder to squid's user, writes the
 * hosts file, the passwords if a user is named, and the configuration, then hands squid to
 * ServerProcess, which waits until it listens. A test that wants sign-in asks whyNoSignIn() first,
 * since start() checks for neither program itself. The folder that start() keeps is where
 * accessLog() reads later.
 */
#include "common/SquidProxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "common/TestFiles.h"

namespace {

const QString signInHelper = QStringLiteral("/usr/lib/squid/basic_ncsa_auth");
const QString htpasswd = QStringLiteral("/usr/bin/htpasswd");

}

QString SquidProxy::whyNoSignIn()
{
    if (!QFileInfo(signInHelper).isExecutable())
        return QStringLiteral("squid's %1 is not installed (Debian package squid)").arg(signInHelper);
    if (!QFileInfo(htpasswd).isExecutable())
        return QStringLiteral("%1 is not installed (Debian package apache2-utils)").arg(htpasswd);
    return {};
}

bool SquidProxy::start(const QString &dir, const QString &hosts, QString *why, const QString &user,
                       const QString &password)
{
    // Kept before any step can fail, so accessLog() looks in the right folder after a failed start
    // too.
    m_dir = dir;
    QDir().mkpath(dir);
    // Started as root, squid works as the proxy user: its folder must be open to it.
    QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
    // So must the test's folders above it, up to the temporary folder (and no further).
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    QDir up(QDir(dir).canonicalPath());
    // cdUp() moves inside the condition, so only parents are changed here. With /tmp as the
    // temporary folder, /tmp/a/b/squid opens /tmp/a/b and /tmp/a and stops at /tmp; a folder
    // outside it fails the first test and no parent is touched.
    while (up.path().startsWith(temp + QLatin1Char('/')) && up.cdUp() && up.path() != temp) {
        const QString path = up.path();
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
    }
    if (!TestFiles::writeFile(dir + QStringLiteral("/hosts"), hosts.toUtf8())) {
        *why = QStringLiteral("cannot write ") + dir + QStringLiteral("/hosts");
        return false;
    }
    QString signIn;
    if (!user.isEmpty()) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::MergedChannels);
        // -b takes the password from the command line instead of asking for it, and -c creates the
        // file anew, replacing one from an earlier start.
        writer.start(htpasswd, {QStringLiteral("-bc"), dir + QStringLiteral("/passwords"), user, password});
        if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
            *why = QStringLiteral("htpasswd failed: ") + QString::fromLocal8Bit(writer.readAll());
            return false;
        }
        // Read by the helper, which runs as the proxy user.
        QFile::setPermissions(dir + QStringLiteral("/passwords"), QFileDevice::Permissions(0x6444));
        signIn = QStringLiteral("auth_param basic program %1 %2/passwords\n"
                                "auth_param basic realm fetchmere-test\n"
                                "acl signedIn proxy_auth REQUIRED\n")
                     .arg(signInHelper, dir);
    }
    // A port can be lost to another program before squid binds it, so each try takes a fresh one
    // and rewrites the configuration. *why may still hold an earlier try's message when a later
    // one succeeds; it counts only when the result is false.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = ServerProcess::freePort();
        // squid takes the first http_access line that matches, so the sign-in rule (%4) must stand
        // before "allow localhost", or local clients would pass without a password. The acl it
        // names comes in earlier, with %3. Without a user both are empty.
        const QString conf = QStringLiteral(
            "http_port 127.0.0.1:%2\n"
            "pid_filename none\n"
            "cache_log %1/cache.log\n"
            "access_log stdio:%1/access.log\n"
            "cache deny all\n"
            "visible_hostname fetchmere-test\n"
            "%3"
            "coredump_dir none\n"
            "pinger_enable off\n"
            "shutdown_lifetime 0 seconds\n"
            "hosts_file %1/hosts\n"
            // Debian's default access rules, as /etc/squid/squid.conf has them.
            "acl localnet src 0.0.0.1-0.255.255.255\n"
            "acl localnet src 10.0.0.0/8\n"
            "acl localnet src 100.64.0.0/10\n"
            "acl localnet src 169.254.0.0/16\n"
            "acl localnet src 172.16.0.0/12\n"
            "acl localnet src 192.168.0.0/16\n"
            "acl localnet src fc00::/7\n"
            "acl localnet src fe80::/10\n"
            "acl SSL_ports port 443\n"
            "acl Safe_ports port 80\n"
            "acl Safe_ports port 21\n"
            "acl Safe_ports port 443\n"
            "acl Safe_ports port 70\n"
            "acl Safe_ports port 210\n"
            "acl Safe_ports port 1025-65535\n"
            "acl Safe_ports port 280\n"
            "acl Safe_ports port 488\n"
            "acl Safe_ports port 591\n"
            "acl Safe_ports port 777\n"
            "http_access deny !Safe_ports\n"
            "http_access deny CONNECT !SSL_ports\n"
            "http_access allow localhost manager\n"
            "http_access deny manager\n"
            "%4"
            "http_access allow localhost\n"
            "http_access deny all\n")
                                 .arg(dir)
                                 .arg(m_port)
                                 .arg(signIn, user.isEmpty() ? QString() : QStringLiteral("http_access deny !signedIn\n"));
        if (!TestFiles::writeFile(dir + QStringLiteral("/squid.conf"), conf.toUtf8())) {
            *why = QStringLiteral("cannot write ") + dir + QStringLiteral("/squid.conf");
            return false;
        }
        // -N keeps squid in the foreground as the direct child; ServerProcess looks for the
        // listening socket in that process and would not find it in a forked one.
        if (m_squid.start(program(), {QStringLiteral("-N"), QStringLiteral("-f"), dir + QStringLiteral("/squid.conf")},
                          QStringLiteral("127.0.0.1"), m_port, why))
            return true;
    }
    return false;
}

QString SquidProxy::accessLog() const
{
    return QString::fromUtf8(TestFiles::readFile(m_dir + QStringLiteral("/access.log")));
}

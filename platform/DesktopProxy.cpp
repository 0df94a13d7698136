#include "platform/DesktopProxy.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "platform/KdeProxySettings.h"

namespace {

// What libproxy's tool needs to find the desktop, its settings and a script's server; the rest of
// the environment stays out, so that it reads only what the desktop set.
QProcessEnvironment forLibproxy(const QProcessEnvironment &environment)
{
    QProcessEnvironment env;
    for (const char *name : {"HOME", "PATH", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
                             "XDG_CURRENT_DESKTOP", "XDG_RUNTIME_DIR", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "DBUS_SESSION_BUS_ADDRESS",
                             "GSETTINGS_BACKEND", "GSETTINGS_SCHEMA_DIR", "LANG"}) {
        const QString key = QString::fromLatin1(name);
        if (environment.contains(key))
            env.insert(key, environment.value(key));
    }
    return env;
}

}

DesktopProxy::DesktopProxy(QObject *parent)
    : QObject(parent)
    , m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        cancel();
        // The desktop's own programs would wait as long and then go direct too.
        answerSoon({});
    });
}

DesktopProxy::~DesktopProxy()
{
    cancel();
}

void DesktopProxy::cancel()
{
    ++m_generation;
    m_timeout->stop();
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(1000);
    m_process->deleteLater();
    m_process = nullptr;
}

void DesktopProxy::answerSoon(const QList<ProxyRoute> &routes)
{
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(this, [this, generation, routes] {
        if (generation == m_generation)
            emit answered(routes);
    }, Qt::QueuedConnection);
}

void DesktopProxy::lookUp(const QProcessEnvironment &environment, bool https, const QString &host, quint16 port)
{
    cancel();
    if (ProxyFromEnvironment::isLoopback(host)) {
        answerSoon({});
        return;
    }
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const QString url = (https ? QStringLiteral("https://") : QStringLiteral("http://")) + shownHost
        + QLatin1Char(':') + QString::number(port) + QLatin1Char('/');
    if (!KdeProxySettings::isCurrentDesktop(environment)) {
        askLibproxy(forLibproxy(environment), url, LibproxyAttempts);
        return;
    }
    QFile file(KdeProxySettings::path(environment));
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const KdeProxySettings::Answer answer = KdeProxySettings::read(text, environment, https, host, port);
    switch (answer.kind) {
    case KdeProxySettings::Kind::Direct:
        answerSoon({});
        return;
    case KdeProxySettings::Kind::Proxies: {
        if (!answer.error.isEmpty()) {
            ProxyRoute refused;
            refused.direct = false;
            refused.error = answer.error;
            answerSoon({refused});
            return;
        }
        QList<ProxyRoute> routes = answer.proxies;
        routes.append(ProxyRoute());  // Plasma goes direct when no proxy can be reached
        answerSoon(routes);
        return;
    }
    case KdeProxySettings::Kind::Script:
    case KdeProxySettings::Kind::Discover: {
        // libproxy reads a script's address, or "wpad://", from the variables when no desktop module
        // speaks, and runs the script as it does for GNOME.
        QProcessEnvironment env = forLibproxy(environment);
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        env.remove(QStringLiteral("GNOME_DESKTOP_SESSION_ID"));
        const QString setting = answer.kind == KdeProxySettings::Kind::Script
            ? QStringLiteral("pac+") + answer.scriptUrl : QStringLiteral("wpad://");
        env.insert(QStringLiteral("http_proxy"), setting);
        env.insert(QStringLiteral("https_proxy"), setting);
        askLibproxy(env, url, LibproxyAttempts);
        return;
    }
    }
}

void DesktopProxy::askLibproxy(QProcessEnvironment environment, const QString &url, int attemptsLeft)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("proxy"));
    if (program.isEmpty()) {
        // Without libproxy's tool (Debian's libproxy-tools) the desktop's settings are not known.
        answerSoon({});
        return;
    }
    m_process = new QProcess(this);
    m_process->setProcessEnvironment(environment);
    // The tool can crash as it exits, in its script engine's teardown, once a PAC script ran
    // (about one run in four here): with its output line-buffered the answer is out before that.
    if (const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf")); !stdbuf.isEmpty()) {
        m_process->setProgram(stdbuf);
        m_process->setArguments({QStringLiteral("-oL"), program, url});
    } else {
        m_process->setProgram(program);
        m_process->setArguments({url});
    }
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    QProcess *process = m_process;
    connect(process, &QProcess::finished, this, [this, process, environment, url, attemptsLeft](int, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        m_timeout->stop();
        const QString line = QString::fromUtf8(process->readAllStandardOutput().left(64 * 1024))
                                 .section(QLatin1Char('\n'), 0, 0);
        m_process->deleteLater();
        m_process = nullptr;
        if (line.trimmed().isEmpty() && status == QProcess::CrashExit && attemptsLeft > 1) {
            askLibproxy(environment, url, attemptsLeft - 1);
            return;
        }
        answerSoon(fromLibproxy(line));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process != m_process || error != QProcess::FailedToStart)
            return;
        m_timeout->stop();
        m_process->deleteLater();
        m_process = nullptr;
        answerSoon({});
    });
    m_timeout->start(LookupTimeoutMs);
    process->start();
}

QList<ProxyRoute> DesktopProxy::fromLibproxy(const QString &line)
{
    QList<ProxyRoute> routes;
    const QStringList entries = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (entry.compare(QLatin1String("direct://"), Qt::CaseInsensitive) == 0) {
            routes.append(ProxyRoute());
            continue;
        }
        const ProxyRoute route =
            ProxyFromEnvironment::parseDesktop(entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry);
        // What cannot be used (a SOCKS4 proxy, an https proxy) is passed over for the next choice,
        // as libproxy's own users do.
        if (!route.refused())
            routes.append(route);
    }
    return routes;
}

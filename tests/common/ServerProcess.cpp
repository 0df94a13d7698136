#include "common/ServerProcess.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

ServerProcess::~ServerProcess()
{
    stop();
}

quint16 ServerProcess::freePort(const QString &address)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0))
        return 0;
    return probe.serverPort();
}

bool ServerProcess::start(const QString &program, const QStringList &arguments, const QString &address,
                          quint16 port, QString *why)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *why = program + QStringLiteral(": ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(address), port);
        if (probe.waitForConnected(500))
            return true;
        // Waiting for the child's exit doubles as the pause between probes.
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(100)) {
            *why = program + QStringLiteral(" exited: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
    }
    *why = program + QStringLiteral(" did not answer on port ") + QString::number(port);
    stop();
    return false;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

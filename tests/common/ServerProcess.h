#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A server program started by a test: it runs until stop() or the end of its owner.
class ServerProcess
{
public:
    ~ServerProcess();

    // A port of the loopback address that was free a moment ago.
    static quint16 freePort(const QString &address = QStringLiteral("127.0.0.1"));

    // Starts the program and waits until address:port answers, or until it exits.
    bool start(const QString &program, const QStringList &arguments, const QString &address, quint16 port,
               QString *why);
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

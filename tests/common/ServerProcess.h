#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A server program started by a test: it runs until stop() or the end of its owner.
class ServerProcess
{
public:
    ~ServerProcess();

    // A free port of the address, held for the rest of the test by a socket that never listens:
    // no other socket of this test or of another program is given it, two calls never give the
    // same port, and the server it is meant for may still listen on it (the servers the tests
    // start allow the address to be reused, as the holder does).
    static quint16 freePort(const QString &address = QStringLiteral("127.0.0.1"));

    // Starts the program and waits until it listens itself on address and each of ports, or until
    // it exits. A port that another program took since it was found free fails the start at once,
    // so that the caller can try fresh ports.
    bool start(const QString &program, const QStringList &arguments, const QString &address,
               const QList<quint16> &ports, QString *why);
    bool start(const QString &program, const QStringList &arguments, const QString &address, quint16 port,
               QString *why)
    {
        return start(program, arguments, address, QList<quint16>{port}, why);
    }
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

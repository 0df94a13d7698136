#include "common/ServerProcess.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSet>

#include "common/HeldPort.h"

namespace {

// An address as the kernel's socket tables print it: each 32-bit word of the address in network
// order, read as a number of this machine and written in hex.
QByteArray kernelHex(const QHostAddress &address)
{
    QByteArray bytes;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 host = address.toIPv4Address();
        const char octets[4] = {char(host >> 24), char(host >> 16), char(host >> 8), char(host)};
        bytes = QByteArray(octets, 4);
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        bytes = QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    }
    QByteArray hex;
    for (int at = 0; at < bytes.size(); at += 4) {
        quint32 word;
        std::memcpy(&word, bytes.constData() + at, 4);
        hex += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return hex;
}

// The inodes of the sockets that listen on address:port (or on every address of its family).
QSet<QByteArray> listeners(const QHostAddress &address, quint16 port)
{
    const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    const QByteArray suffix = ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    const QByteArray exact = kernelHex(address) + suffix;
    const QByteArray any = kernelHex(v4 ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::AnyIPv6))
                           + suffix;
    QFile table(v4 ? QStringLiteral("/proc/net/tcp") : QStringLiteral("/proc/net/tcp6"));
    QSet<QByteArray> inodes;
    if (!table.open(QIODevice::ReadOnly))
        return inodes;
    table.readLine();  // the column names
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields[3] == "0A" && (fields[1] == exact || fields[1] == any))
            inodes.insert(fields[9]);
    }
    return inodes;
}

// Whether the process holds one of these sockets among its file descriptors.
bool holdsAny(qint64 pid, const QSet<QByteArray> &sockets)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList names = QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        char target[64];
        const ssize_t length = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + name).constData(), target,
                                          sizeof target);
        if (length <= 0)
            continue;
        const QByteArray link(target, int(length));
        if (link.startsWith("socket:[") && sockets.contains(link.mid(8, link.size() - 9)))
            return true;
    }
    return false;
}

}

ServerProcess::~ServerProcess()
{
    stop();
}

quint16 ServerProcess::freePort(const QString &address)
{
    // A port found free and let go went to the next socket that asked, here or in a test beside:
    // two servers of one test were given the same port, or one server a port another had.
    static std::vector<std::unique_ptr<HeldPort>> held;
    auto port = std::make_unique<HeldPort>(address);
    if (port->port() == 0)
        return 0;
    held.push_back(std::move(port));
    return held.back()->port();
}

bool ServerProcess::start(const QString &program, const QStringList &arguments, const QString &address,
                          const QList<quint16> &ports, QString *why)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *why = program + QStringLiteral(": ") + m_process.errorString();
        return false;
    }
    // A connection that is answered proves only that something listens there: it may be another
    // program that took the port, or a server that listens on one port while it still tries to
    // bind the next. Only the server's own listening sockets show it ready.
    const QHostAddress host(address);
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QList<quint16> waiting;
        for (const quint16 port : ports) {
            const QSet<QByteArray> sockets = listeners(host, port);
            if (sockets.isEmpty()) {
                waiting += port;
            } else if (!holdsAny(m_process.processId(), sockets)) {
                // Either our server is not yet listening while another program is (and our
                // server's bind must fail), or the child is gone.
                if (m_process.state() == QProcess::NotRunning)
                    break;
                *why = QStringLiteral("port %1 of %2 was taken by another program before %3 could listen on it")
                           .arg(port)
                           .arg(address, program);
                stop();
                return false;
            }
        }
        if (waiting.isEmpty() && m_process.state() == QProcess::Running)
            return true;
        // Waiting for the child's exit doubles as the pause between looks.
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(50)) {
            *why = program + QStringLiteral(" exited: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
    }
    *why = program + QStringLiteral(" did not listen on ") + address + QStringLiteral(" in 30 seconds");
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

/*
 * Gives a test a file system of its own, mounted on a folder inside a temporary one. The
 * constructor needs root and mounts tmpfs, ramfs or a FAT image, the last through the loop device
 * or, if that fails, through the fusefat program. Commands go through run(), which puts the reason
 * for a failure in m_why. m_toolMissing is set only where a program is not installed, which tells
 * that case from a mount that failed. The destructor unmounts before the temporary folder's own
 * destructor runs.
 */
#include "common/ScratchMount.h"

#include <cerrno>
#include <cstring>

#include <sys/xattr.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

// Asks the kernel's table of this process's mounts, where the second field of a line is the mount
// point. Both sides are compared as encoded bytes.
bool isMountPoint(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(path);
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 1 && fields.at(1) == wanted)
            return true;
    }
    return false;
}

}

QString ScratchMount::whyNoUserAttributes(const QString &folder)
{
    const QString probe = folder + QStringLiteral("/.attribute-probe");
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write in ") + folder;
    file.close();
    // Tries a real attribute, since support depends on the file system the folder is on. An empty
    // result means that it worked.
    const int result = ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0);
    // Saved at once, because removing the file may overwrite errno.
    const int reason = errno;
    file.remove();
    return result == 0 ? QString() : QString::fromLocal8Bit(std::strerror(reason));
}

bool ScratchMount::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False also when the program could not be started; errorString() then gives the reason, as
    // there is no output to quote. The limit is 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_why = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString();
        return false;
    }
    return true;
}

ScratchMount::ScratchMount(Kind kind, qint64 sizeBytes)
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("mnt"))) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a file system needs root");
        return;
    }
    switch (kind) {
    case Kind::Tmpfs:
        m_mounted = run(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=%1").arg(sizeBytes), QStringLiteral("fetchmere-test"),
                         path()});
        break;
    case Kind::Ramfs:
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ramfs"),
                                                  QStringLiteral("fetchmere-test"), path()});
        break;
    case Kind::Vfat: {
        // The image lies beside the mount folder, not in it, where the mount would hide it.
        const QString image = m_dir.filePath(QStringLiteral("vfat.img"));
        QFile file(image);
        // resize() gives the file its full length without writing data, and mkfs.vfat takes the
        // size of the file system from it.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(sizeBytes)) {
            m_why = file.errorString();
            return;
        }
        file.close();
        // The usual path comes first; the sbin folders are tried by name because they may be
        // absent from it.
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"),
                                                  {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (mkfs.isEmpty()) {
            m_why = QStringLiteral("mkfs.vfat (Debian package dosfstools) is not installed");
            m_toolMissing = true;
            return;
        }
        if (!run(mkfs, {QStringLiteral("-n"), QStringLiteral("FETCHMERE"), image}))
            return;
        if (run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, path()})) {
            m_mounted = true;
            break;
        }
        // Kept so that a failure of the fallback can report both reasons.
        const QString loopWhy = m_why;
        if (QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty()) {
            m_why = loopWhy + QStringLiteral("; fusefat (Debian package fusefat) is not installed");
            m_toolMissing = true;
            return;
        }
        // -f keeps the daemon in the foreground, a child of the test that ends with it.
        m_fuse.setProcessChannelMode(QProcess::MergedChannels);
        m_fuse.start(QStringLiteral("fusefat"), {QStringLiteral("-f"), QStringLiteral("-o"),
                                                 QStringLiteral("rw+"), image, path()});
        // start() returns before the file system is there, so the mount table is polled every 20
        // ms, for 30 seconds at most.
        const QDeadlineTimer deadline(30000);
        while (!isMountPoint(path()) && m_fuse.state() != QProcess::NotRunning && !deadline.hasExpired())
            QThread::msleep(20);
        // The table decides, not the state of the process: a daemon that runs without having
        // mounted counts as a failure and is killed.
        m_mounted = isMountPoint(path());
        if (!m_mounted) {
            m_why = loopWhy + QStringLiteral("; fusefat: ") + QString::fromLocal8Bit(m_fuse.readAll());
            m_fuse.kill();
            m_fuse.waitForFinished();
        }
        break;
    }
    }
}

ScratchMount::~ScratchMount()
{
    // A mount still in use refuses the plain umount; -l detaches it from the tree at once and lets
    // the kernel finish when the last user is gone.
    if (m_mounted && !run(QStringLiteral("umount"), {path()}))
        run(QStringLiteral("umount"), {QStringLiteral("-l"), path()});
    // Comes after the unmount, which is what makes the foreground daemon exit by itself. It gets
    // 10 seconds for that before it is killed.
    if (m_fuse.state() != QProcess::NotRunning && !m_fuse.waitForFinished(10000)) {
        m_fuse.kill();
        m_fuse.waitForFinished();
    }
}

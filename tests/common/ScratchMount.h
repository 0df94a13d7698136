#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A small file system of a chosen kind mounted on a temporary folder for one test, unmounted
// again when the object goes. Mounting needs root and a kernel (or FUSE) that has the kind;
// where that is missing, mounted() is false and why() says what was missing.
class ScratchMount
{
public:
    enum class Kind {
        Tmpfs,  // of sizeBytes, with user extended attributes on current kernels
        Ramfs,  // no extended attributes at all
        Vfat,   // an image of sizeBytes, loop-mounted, else through fusefat
    };
    ScratchMount(Kind kind, qint64 sizeBytes = 1024 * 1024);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    // Why the folder's file system keeps no user extended attributes; empty when it does.
    static QString whyNoUserAttributes(const QString &folder);

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // Not mounted because a program the test set-up installs (mkfs.vfat, fusefat) is missing.
    bool toolMissing() const { return m_toolMissing; }
    QString path() const { return m_dir.filePath(QStringLiteral("mnt")); }
    QString filePath(const QString &name) const { return path() + QLatin1Char('/') + name; }

private:
    bool run(const QString &program, const QStringList &arguments);

    QTemporaryDir m_dir;
    QProcess m_fuse;  // the fusefat daemon, when that is how the image is mounted
    bool m_mounted = false;
    bool m_toolMissing = false;
    QString m_why;
};

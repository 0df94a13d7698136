#include "platform/FileService.h"

#include <QFile>
#include <QFileInfo>

bool FileService::writeAt(const QString &path, qint64 offset, QByteArrayView bytes, QString *error)
{
    QFile file(path);
    // ReadWrite creates a missing file and, unlike WriteOnly, never truncates one.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    if (!file.seek(offset)) {
        *error = file.errorString();
        return false;
    }
    // A short write gives no reason of its own; writing the rest brings it out ("No space left").
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            *error = file.errorString();
            return false;
        }
        done += n;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool FileService::create(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

qint64 FileService::length(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return -1;
    return info.size();
}

bool FileService::remove(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.remove()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

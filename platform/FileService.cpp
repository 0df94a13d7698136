#include "platform/FileService.h"

#include <cerrno>
#include <cstring>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/ExistingFile.h"
#include "platform/FreeSpace.h"

bool FileService::writeAt(const QString &path, qint64 offset, QByteArrayView bytes, QString *error)
{
    // The system calls themselves: a chunk costs an open, a write and a close, with none of the
    // bookkeeping around them that QFile does for every open.
    const auto fail = [error] {
        *error = ExistingFile::reason(errno);
        return false;
    };
    // Without O_CREAT a file that has gone is not made again, and without O_TRUNC none is cut.
    const int fd = ExistingFile::open(QFile::encodeName(path), O_RDWR);
    if (fd < 0)
        return fail();
    // A short write gives no reason of its own; writing the rest brings it out ("No space left").
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done),
                                   off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int reason = n < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = reason;
            return fail();
        }
        done += n;
    }
    if (::close(fd) != 0 && errno != EINTR)
        return fail();
    return true;
}

FileService::Creation FileService::create(const QString &path, QString *error)
{
    // Exclusive: the path was found free when it was chosen, maybe minutes ago, and another
    // window or program may have put a file there since.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return Creation::Made;
    }
    int reason = errno;
    // A folder of the name is no file that appeared, and cannot be written either.
    struct stat st;
    if (reason == EEXIST && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        reason = EISDIR;
    *error = QString::fromLocal8Bit(std::strerror(reason));
    return reason == EEXIST ? Creation::AlreadyThere : Creation::Failed;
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

bool FileService::canReplace(const QString &path, QString *error)
{
    // The conditions under which unlink(2) fails, checked without unlinking. lstat as unlink
    // sees the path: a link is replaced itself, not what it points to.
    struct stat st;
    int reason = 0;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        reason = errno;
    else if (S_ISDIR(st.st_mode))
        reason = EISDIR;
    else if (::faccessat(AT_FDCWD, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                         W_OK | X_OK, AT_EACCESS) != 0)
        reason = errno;
    if (reason == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(reason));
    return false;
}

FileAttributes::Outcome FileService::keep(const QString &path, const KeptAttributes &kept)
{
    return FileAttributes::write(path, kept);
}

KeptAttributes FileService::kept(const QString &path)
{
    return FileAttributes::read(path);
}

FileAttributes::Outcome FileService::keepRanges(const QString &path, const QByteArray &text)
{
    return FileAttributes::writeRanges(path, text);
}

QByteArray FileService::keptRanges(const QString &path)
{
    return FileAttributes::read(path).ranges;
}

bool FileService::keepsAttributes(const QString &path)
{
    return FileAttributes::supported(path);
}

bool FileService::reserve(const QString &path, qint64 length)
{
    if (length <= 0)
        return false;
    const int fd = ExistingFile::open(QFile::encodeName(path), O_RDWR);
    if (fd < 0)
        return false;
    // Not posix_fallocate, which makes the file that long: a part's length is how much of it is
    // stored, and a reserved one must never pass for more of it, or for all of it.
    int result;
    do {
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length));
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

std::optional<qint64> FileService::freeSpace(const QString &path)
{
    return FreeSpace::availableFor(path);
}

QString FileService::createBeside(const QString &path, QString *error)
{
    // Hidden, and named after the file it stands in for, so that a leftover is recognisable.
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName()
            + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

bool FileService::replace(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

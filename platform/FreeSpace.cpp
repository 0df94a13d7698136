/*
 * Asks statvfs for the free blocks and turns them into bytes, capped at what qint64 holds.
 */
#include "platform/FreeSpace.h"

#include <limits>

#include <sys/statvfs.h>

#include <QFile>
#include <QFileInfo>

namespace FreeSpace {

std::optional<qint64> availableFor(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    // statvfs needs something that exists, so for a file not made yet its folder is asked.
    const QString where = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    struct statvfs fs;
    // On a read-only file system the write itself says why nothing can be stored.
    if (::statvfs(QFile::encodeName(where).constData(), &fs) != 0 || (fs.f_flag & ST_RDONLY))
        return std::nullopt;
    const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    const unsigned long long limit = std::numeric_limits<qint64>::max();
    // Dividing the limit tests the product without overflowing it.
    if (unit && fs.f_bavail > limit / unit)
        return std::numeric_limits<qint64>::max();
    return qint64(fs.f_bavail * unit);
}

}

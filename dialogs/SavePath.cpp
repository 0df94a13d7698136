/*
 * Checks a save path from the outside in: total length, folder, name length, then permission. The
 * first failure is the one reported, and the later checks rely on the folder having been found.
 */
#include "dialogs/SavePath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The longest name the folder's file system takes, in bytes; 255 where it does not say.
long nameLimit(const QString &folder)
{
    // A result of -1 means an error or no fixed limit.
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

}

QString SavePath::expandHome(const QString &typed)
{
    if (typed == QLatin1String("~"))
        return QDir::homePath();
    // Dropping only the "~" keeps the slash: "~/a.txt" becomes the home path plus "/a.txt".
    if (typed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + typed.mid(1);
    return typed;
}

QString SavePath::problem(const QString &path)
{
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    const QString folder = QDir::cleanPath(file.absolutePath());
    const QByteArray name = QFile::encodeName(file.fileName());
    // PATH_MAX counts the terminating zero, so a path of exactly that many bytes is already too
    // long.
    if (QFile::encodeName(absolute).size() >= PATH_MAX)
        return tr("The path is too long: a path can have at most %1 bytes, and this one has %2.")
            .arg(PATH_MAX - 1)
            .arg(QFile::encodeName(absolute).size());
    // The nearest folder that exists says whether the rest can be reached.
    QString existing = folder;
    // For /x/y/z with only /x present, this climbs to /x and stops; the root ends the climb at the
    // latest.
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    // Comes before the comparison below, so a plain file in the middle of the path is named as the
    // obstacle.
    if (!QFileInfo(existing).isDir())
        return tr("\"%1\" is not a folder, so nothing can be saved in it.").arg(existing);
    if (existing != folder)
        return tr("The folder \"%1\" does not exist.").arg(folder);
    if (const long limit = nameLimit(folder); name.size() > limit)
        return tr("The name \"%1\" is too long: a file name can have at most %2 bytes, and this one "
                  "has %3.")
            .arg(file.fileName())
            .arg(limit)
            .arg(name.size());
    // Making a file needs both write and search permission on its folder.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        // Copied at once, because building the messages may change errno.
        const int error = errno;
        if (error == EROFS)
            return tr("The folder \"%1\" is on a read-only volume: nothing can be saved in it.").arg(folder);
        if (error == EACCES || error == EPERM)
            return tr("You have no permission to save in the folder \"%1\".").arg(folder);
        return tr("Nothing can be saved in the folder \"%1\": %2.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
}

#include "platform/ExistingFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ExistingFile)
};

}

namespace ExistingFile {

int open(const QByteArray &name, int flags)
{
    // Without O_NONBLOCK a pipe put in the file's place would hold the open until another
    // program opened its other end; a regular file ignores the flag.
    const int fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // O_NOFOLLOW's answer for a link in the file's place, a folder's for a write, and a
        // pipe's that no one reads; none comes from a regular file.
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            errno = NotARegularFile;
        return -1;
    }
    struct stat status;
    int refused = 0;
    if (::fstat(fd, &status) != 0)
        refused = errno;
    else if (!S_ISREG(status.st_mode))
        refused = NotARegularFile;
    if (refused != 0) {
        ::close(fd);
        errno = refused;
        return -1;
    }
    return fd;
}

QString reason(int error)
{
    if (error == NotARegularFile)
        return Texts::tr("The file has been replaced by something that is not a regular file (a link, "
                         "a folder or a device); nothing is written or read through it.");
    return QString::fromLocal8Bit(std::strerror(error));
}

}

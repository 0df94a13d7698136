/*
 * Starts a program through two forks, so that it is no child of the caller. One pipe carries the
 * input to the program's standard input; a second, closed on exec, brings back the errno of a
 * failed chdir or exec. The parent reaps the middle process, waits for that report, and only then
 * writes the input and closes its end, which the program sees as the end of input.
 */
#include "platform/DetachedProgram.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

namespace DetachedProgram {

namespace {

bool writeAll(int fd, const char *data, qsizetype size)
{
    // A write that a signal interrupts midway returns a short count: 4096 of 10000 bytes leave
    // 5904 for the next round.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

}

bool start(const QString &program, const QStringList &arguments, const QString &folder,
           const QByteArray &input, QString *error)
{
    const QByteArray folderPath = QFile::encodeName(folder);
    // Everything the child needs is made before fork(): after it, only async-signal-safe calls.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> argumentBytes{path};
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    // These pointers reach into argumentBytes, which must stay unchanged until the exec.
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int data[2];
    int report[2];  // closed by a successful exec, or given its errno
    if (::pipe2(data, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(data[0]);
        ::close(data[1]);
        return false;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        // The middle process ends at once, so the caller's waitpid() is short and the program, now
        // orphaned, is reaped by the system. Not leading the session, it cannot gain a controlling
        // terminal by opening one.
        if (::fork() != 0)
            ::_exit(0);
        ::dup2(data[0], STDIN_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(nowhere, STDOUT_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        int why = 0;
        if (::chdir(folderPath.constData()) != 0)
            why = errno;
        else
            ::execv(argv[0], argv.data());
        // execv() returns only when it fails, so errno is its reason unless chdir() failed first.
        why = why ? why : errno;
        [[maybe_unused]] const ssize_t ignored = ::write(report[1], &why, sizeof why);
        ::_exit(127);
    }
    ::close(data[0]);
    ::close(report[1]);
    bool started = middle > 0;
    int why = middle < 0 ? errno : 0;
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        // Blocks until no write end of report is open, which is why the parent closed its own
        // above. A successful exec gives 0 bytes, a failure the size of an int.
        ssize_t got;
        while ((got = ::read(report[0], &why, sizeof why)) < 0 && errno == EINTR) {
        }
        started = got == 0;
    }
    ::close(report[0]);
    // A program that ends before it read its input must not end its starter too.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    if (started && !writeAll(data[1], input.constData(), input.size()))
        why = errno, started = false;
    ::signal(SIGPIPE, previous);
    ::close(data[1]);
    if (!started)
        *error = QString::fromLocal8Bit(std::strerror(why));
    return started;
}

}

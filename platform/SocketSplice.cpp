#include "platform/SocketSplice.h"

#include "platform/ExistingFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe holds 64 KiB unless asked for more; a larger one moves a fast body in fewer calls. The
// system may allow less than this (fs.pipe-max-size), and then the default stays.
constexpr int WantedPipeBytes = 1024 * 1024;

}

SocketSplice::~SocketSplice()
{
    closePipe();
}

bool SocketSplice::openPipe()
{
    if (m_pipe[0] >= 0)
        return true;
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return false;
    }
    ::fcntl(m_pipe[1], F_SETPIPE_SZ, WantedPipeBytes);
    const int size = ::fcntl(m_pipe[1], F_GETPIPE_SZ);
    m_capacity = size > 0 ? size : 65536;
    return true;
}

void SocketSplice::closePipe()
{
    for (int &end : m_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

qint64 SocketSplice::capacity()
{
    return openPipe() ? m_capacity : 0;
}

SocketSplice::Result SocketSplice::move(int socket, const QByteArray &fileName, qint64 offset,
                                        qint64 max)
{
    Result result;
    if (max <= 0)
        return result;
    if (!openPipe()) {
        result.fileError = errno;
        return result;
    }
    // The pipe is empty between calls: every byte taken from the socket reaches the file in the
    // same call, or the call fails.
    ssize_t taken;
    do {
        taken = ::splice(socket, nullptr, m_pipe[1], nullptr, size_t(qMin(max, m_capacity)),
                         SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    } while (taken < 0 && errno == EINTR);
    if (taken == 0) {
        result.ended = true;
        return result;
    }
    if (taken < 0) {
        // Nothing has arrived; anything else is a broken connection, which is no proper end.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            result.connectionError = errno;
        return result;
    }
    const int file = ExistingFile::open(fileName, O_WRONLY);
    if (file < 0) {
        result.fileError = errno;
        closePipe();
        return result;
    }
    loff_t at = offset;
    qint64 left = taken;
    while (left > 0) {
        const ssize_t put = ::splice(m_pipe[0], nullptr, file, &at, size_t(left), SPLICE_F_MOVE);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A short write gives no reason of its own; the next one brings it out, as with write.
            result.fileError = put < 0 ? errno : ENOSPC;
            break;
        }
        left -= put;
    }
    if (::close(file) != 0 && errno != EINTR && result.fileError == 0)
        result.fileError = errno;
    if (result.fileError != 0) {
        // What stayed in the pipe belongs to no file any more.
        closePipe();
        return result;
    }
    result.moved = taken;
    return result;
}

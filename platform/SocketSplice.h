#pragma once

#include <QByteArray>
#include <QtGlobal>

// Moves bytes from a connected TCP socket into a file with splice, through a pipe of its own: the
// bytes go from the socket's buffers into the file's pages without a copy through the program's
// memory. For plain TCP only; the bytes of an encrypted connection must pass through the program.
class SocketSplice
{
public:
    SocketSplice() = default;
    SocketSplice(const SocketSplice &) = delete;
    SocketSplice &operator=(const SocketSplice &) = delete;
    ~SocketSplice();

    // The most one call moves: one pipe's worth.
    qint64 capacity();

    struct Result
    {
        qint64 moved = 0;        // bytes that are now in the file
        bool ended = false;      // the peer closed in order: nothing more comes
        int connectionError = 0; // errno of a connection that broke; nothing more comes
        int fileError = 0;       // errno of a failed open or write of the file (ExistingFile::reason); 0 for none
    };

    // Moves what has arrived on the socket, at most max bytes, into the file at the 0-based
    // offset. The file must exist; it is opened for this call and closed again, so that it is
    // never held open between events. Nothing waits: with nothing arrived, nothing moves. On a
    // file error some of the bytes may be in the file already; they are not counted as moved.
    Result move(int socket, const QByteArray &fileName, qint64 offset, qint64 max);

private:
    bool openPipe();
    void closePipe();

    int m_pipe[2] = {-1, -1};
    qint64 m_capacity = 0;
};

#pragma once

#include <QByteArray>

// What one download has received so far.
struct TransferCounters
{
    QByteArray ChunkData;   // the latest chunk; after the header only its body part
    double StartTime = 0;   // monotonic seconds at which the request was sent
    qint64 ReceivedPos = 0; // 1-based position of the next body byte; the file holds ReceivedPos - 1
    qint64 TotalSize = 0;   // expected final length of the file
    QByteArray HeaderText;
    double Speed = 0;       // thousands of bytes per second, two decimals
    // False while the final length is not known: before the header, or for a body that the
    // server ends by closing the connection (no Content-Length).
    bool SizeKnown = false;
};

#pragma once

#include <QByteArray>
#include <QString>

#include "transfer/FileValidators.h"

// What the answer on a connection added beside a download's first one means. Such a connection
// asked for one range of the version the download began (Range and If-Range): only the very range
// of that very version may be written, anything else ends the connection without a byte of it,
// and the download goes on over what works.
namespace RangeAnswer {

struct Verdict
{
    enum Kind {
        Accept,   // a 206 with exactly the range asked for, of the same length and entity tag
        Busy,     // 429 or 503: the server wants fewer connections (retryAfter, where it said)
        Refused,  // anything else that cannot be written: a 200, a 416, a redirect, an error, a range not asked for
        Changed,  // the answer proves another version of the file (another strong ETag or length)
    };
    Kind kind = Refused;
    double retryAfter = -1;  // Busy: seconds until the server takes more, -1 when it did not say
    QString why;             // what the answer was, in words, for the header view and the log
};

// first and last: the bytes asked for; completeLength and kept: the version begun.
Verdict Judge(const QByteArray &header, qint64 first, qint64 last, qint64 completeLength,
              const FileValidators &kept);

}

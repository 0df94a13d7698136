#pragma once

#include <QString>

namespace PROBas {

// "512 Bytes", "1.50 KB", "1,000.00 MB": a megabyte here is 1,024,000 bytes.
QString FormatSize(qint64 size);

}

// Seconds as "HH:MM:SS"; hours run on past 23 rather than wrap.
QString ConvertTime(qint64 TheTime);
// The elapsed clock as "HH:MM:SS".
QString FormatElapsed(int hours, int minutes, int seconds);

#pragma once

#include <optional>

#include <QString>

// A rate as curl's --limit-rate takes it: bytes a second, or with a suffix k, m, g or t (either
// case) for 1024, 1024², 1024³ or 1024⁴ of them, and a fraction allowed: "500k", "2M", "1.5m".
// 0 is no limit.
namespace RateText {

struct Parsed
{
    std::optional<qint64> bytesPerSecond;  // none when the text is no rate
    QString error;  // why not, a sentence
};

Parsed parse(const QString &text);

// The most a limit can be: 1 TiB a second, far above any line.
constexpr qint64 MaxBytesPerSecond = qint64(1) << 40;

}

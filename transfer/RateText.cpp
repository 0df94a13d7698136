/*
 * Turns a typed rate into whole bytes a second: a pattern splits number from suffix, the suffix
 * gives a power of 1024, and the rounded product is returned, or an error sentence in its place.
 */
#include "transfer/RateText.h"

#include <cmath>

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(RateText)
};

}

RateText::Parsed RateText::parse(const QString &text)
{
    static const QRegularExpression rate(QStringLiteral("^([0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)([kKmMgGtT]?)$"));
    const QRegularExpressionMatch match = rate.match(text);
    Parsed result;
    if (!match.hasMatch()) {
        result.error = Texts::tr("\"%1\" is no rate: give bytes a second, or a number with k, m or "
                                 "g for 1024, 1024² or 1024³ of them, such as 500k or 1.5M.").arg(text);
        return result;
    }
    double multiplier = 1;
    const QString suffix = match.captured(2).toLower();
    // Each case falls into the next, so m multiplies twice: "1.5m" gives 1.5 × 1048576 = 1572864.
    switch (suffix.isEmpty() ? '\0' : suffix.at(0).toLatin1()) {
    case 't': multiplier *= 1024; [[fallthrough]];
    case 'g': multiplier *= 1024; [[fallthrough]];
    case 'm': multiplier *= 1024; [[fallthrough]];
    case 'k': multiplier *= 1024; break;
    default: break;
    }
    const double value = match.captured(1).toDouble() * multiplier;
    // Checked before rounding, since llround has no defined result for a value out of range.
    if (!std::isfinite(value) || value > double(MaxBytesPerSecond)) {
        result.error = Texts::tr("%1 is more than a rate can be limited to (at most 1T, a tebibyte a "
                                 "second).").arg(text);
        return result;
    }
    const qint64 bytes = qint64(std::llround(value));
    // 0.4 rounds to 0, which would mean no limit, so it is refused; 0.5 rounds up to 1.
    if (value > 0 && bytes < 1) {
        result.error = Texts::tr("%1 is less than a byte a second; 0 is no limit.").arg(text);
        return result;
    }
    result.bytesPerSecond = bytes;
    return result;
}

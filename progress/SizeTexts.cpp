/*
 * Turns byte counts and durations into display text. A size is first rounded to a whole number of
 * hundredths of its unit, so twoDecimals only splits digits and does no rounding of its own. Times
 * are cut into hours, minutes and seconds, which clockText pads and joins. Separators are asked
 * for anew on each call.
 */
#include "progress/SizeTexts.h"

#include <cmath>

#include <QCoreApplication>
#include <QLocale>

#include "platform/RegionalSettings.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(PROBas)
};

// hundredths as "i.dd", the integer part grouped by thousands when asked.
QString twoDecimals(qint64 hundredths, bool grouped)
{
    QLocale locale;
    locale.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    const qint64 whole = hundredths / 100;
    const int cents = int(hundredths % 100);
    return locale.toString(whole) + RegionalSettings::decimalSeparator()
           + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString clockText(qint64 h, qint64 m, qint64 s)
{
    const QString sep = RegionalSettings::timeSeparator();
    return twoDigits(h) + sep + twoDigits(m) + sep + twoDigits(s);
}

}

namespace PROBas {

QString FormatSize(qint64 size)
{
    if (size < 1024)
        return Texts::tr("%1 Bytes").arg(size);
    // size * 100 and the power-of-two divisor are exact, so std::round sees true halves.
    if (size <= 1024000)
        return Texts::tr("%1 KB")
            .arg(twoDecimals(qint64(std::round(double(size) * 100.0 / 1024.0)), false));
    // Sizes from 1,024,001 bytes come here: that one rounds to 100 hundredths, an integer part of
    // 1, while 1,024,000 is still 1000.00 KB.
    return Texts::tr("%1 MB")
        .arg(twoDecimals(qint64(std::round(double(size) * 100.0 / 1024000.0)), true));
}

}

QString ConvertTime(qint64 TheTime)
{
    if (TheTime < 0)
        TheTime = 0;
    // 3725 seconds are 62 whole minutes, so 1 hour, 2 minutes and 5 seconds.
    const qint64 minutes = TheTime / 60;
    return clockText(minutes / 60, minutes % 60, TheTime % 60);
}

QString FormatElapsed(int hours, int minutes, int seconds)
{
    return clockText(hours, minutes, seconds);
}

#include "platform/RegionalSettings.h"

namespace RegionalSettings {

QString decimalSeparator()
{
    return QLocale().decimalPoint();
}

QString groupSeparator()
{
    return QLocale().groupSeparator();
}

QString timeSeparator()
{
    // QLocale has no getter of its own: take what follows the hours in the short time format.
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype h = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (h >= 0) {
        qsizetype i = h;
        while (i < format.size() && format.at(i).toLower() == QLatin1Char('h'))
            ++i;
        if (i < format.size() && !format.at(i).isLetterOrNumber() && format.at(i) != QLatin1Char('\''))
            return format.at(i);
    }
    return QStringLiteral(":");
}

}

#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// The user's number and time separators, from the default QLocale.
namespace RegionalSettings {
QString decimalSeparator();
QString groupSeparator();
QString timeSeparator();
}

#pragma once

#include <QByteArray>
#include <QString>

namespace TestFiles {

// Bytes that differ from their neighbours and from other seeds, so that a shifted, repeated or
// foreign byte shows in a comparison.
QByteArray pattern(int size, int seed = 1);

// The file's bytes, or empty when it cannot be read.
QByteArray readFile(const QString &path);

bool writeFile(const QString &path, const QByteArray &bytes);

}

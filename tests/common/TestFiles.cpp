/*
 * Makes repeatable test bytes and reads or writes whole files.
 */
#include "common/TestFiles.h"

#include <QFile>

namespace TestFiles {

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    // The shifts and XORs below never leave zero, so seed 0 would yield only zero bytes; a given
    // seed always repeats its sequence.
    quint32 x = 2463534242u * quint32(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}

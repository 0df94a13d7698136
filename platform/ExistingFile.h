#pragma once

#include <QByteArray>
#include <QString>

// A file the program made, opened again for each chunk it writes or reads back as the file it is:
// a link, a folder, a pipe or a device that has taken its place is refused, never written or read
// through, whatever it points to.
namespace ExistingFile {

// What a refused open sets errno to when the path holds something other than a regular file; no
// error of the system's has this number.
constexpr int NotARegularFile = 0x10000;

// The file's descriptor (with O_CLOEXEC, and never following a link), or -1 with errno set.
int open(const QByteArray &name, int flags);
// Why an open or a write failed, in words: the system's, or that the file is no longer one.
QString reason(int error);

}

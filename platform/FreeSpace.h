#pragma once

#include <optional>

#include <QString>

namespace FreeSpace {

// The bytes an unprivileged program may still write on the file system that holds the path
// (a file, or the folder a new file would go into); absent when that cannot be told, and for a
// read-only file system.
std::optional<qint64> availableFor(const QString &path);

}

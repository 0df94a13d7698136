#pragma once

#include <optional>

#include <QString>

namespace FreeSpace {

// The bytes an unprivileged program may still write on the file system that holds the path
// (a file, or the folder a new file would go into); absent when that cannot be told.
std::optional<qint64> availableFor(const QString &path);

}

#pragma once

#include <QString>

class FileService;

namespace PROBas {

// True when the length of the named file can be read: an empty file exists, a folder does not.
bool FileExists(const QString &PathName);
// The same, asked of the given file service.
bool FileExists(const QString &PathName, FileService &files);

}

#pragma once

#include <QString>

class FileService;

namespace PROBas {

// True when the file service can read the named file's length: an empty file exists, a folder
// does not.
bool FileExists(const QString &PathName, FileService &files);

}

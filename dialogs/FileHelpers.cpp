/*
 * Takes a negative length from the file service as absence.
 */
#include "dialogs/FileHelpers.h"

#include "platform/FileService.h"

namespace PROBas {

bool FileExists(const QString &PathName, FileService &files)
{
    return files.length(PathName) >= 0;
}

}

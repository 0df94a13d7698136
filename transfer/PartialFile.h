#pragma once

#include <QString>

class FileService;

// A file on disk that a download left unfinished, named on the command line or dropped on the
// window: where it came from (its user.xdg.origin.url), so that it can be continued as Resume
// continues it, without asking for a path.
namespace PartialFile {

// The local path that the argument names: a file:// URL as a desktop passes it, an absolute
// path, or a relative one to an existing file. Empty when the argument is a web address.
QString localPath(const QString &argument);

struct Reading
{
    QString originUrl;  // the address to continue from
    QString refusal;    // not empty: the file cannot be continued, in words
};
// What the file kept of its download, and whether it can be continued: it must be there, keep
// an http or https origin, and not be complete (its kept complete length reached, or its
// SHA-256 kept, which only a completed download writes).
Reading read(FileService &files, const QString &path);

}
